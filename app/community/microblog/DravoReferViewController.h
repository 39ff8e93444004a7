#pragma once
// Reposts a Dravo post ("statuses/repost.json"), commenting on it at the
// same time when the check box is selected ("is_comment" "1"). Opened in
// repost mode with the post id, the author's name (added to the check box's
// title) and a prefilled text, shown with its count and the cursor before it.

#include <memory>
#include <string>

#include "community/microblog/DravoWritingViewController.h"

class DravoReferViewController : public DravoWritingViewController {
 public:
  using Ptr = std::shared_ptr<DravoReferViewController>;
  static constexpr char kRepostPath[] = "statuses/repost.json";

  static Ptr initWithDravoId(const std::string& dravoId, const std::string& author, const std::string& text);
  DravoReferViewController();
  std::string className() const override { return "DravoReferViewController"; }

  const std::string& dravoAuthor() const { return dravoAuthor_; }
  const std::string& dravoContent() const { return dravoContent_; }

 protected:
  std::string mainPath() const override { return kRepostPath; }
  std::string titleKey() const override { return "DravoRefer"; }
  std::string successKey() const override { return "DravoReferSucess"; }
  std::string failureKey() const override { return "DravoReferFailed"; }
  void sendText(const std::string& text) override;
  void didLoadWritingView() override;

 private:
  std::string dravoAuthor_;
  std::string dravoContent_;
};
