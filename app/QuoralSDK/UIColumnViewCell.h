#pragma once
// A column's view in a UIColumnView: a plain view that names the pool it is
// recycled into.

#include <memory>
#include <string>

#include "ui/UIView.h"

class UIColumnViewCell : public UIView {
 public:
  using Ptr = std::shared_ptr<UIColumnViewCell>;
  static Ptr create(std::string reuseIdentifier, CGRect frame = CGRectZero) {
    return makeView<UIColumnViewCell>(std::move(reuseIdentifier), frame);
  }
  explicit UIColumnViewCell(std::string reuseIdentifier, CGRect frame = CGRectZero)
      : UIView(frame), reuseIdentifier_(std::move(reuseIdentifier)) {}

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

 private:
  std::string reuseIdentifier_;
};
