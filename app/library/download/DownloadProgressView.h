#pragma once
// The progress bar of a row of the download manager: a stretched track, the
// filled part for `downloadPercent` (0 to 1) and a segment overlay, all
// theme images. Clear background, not clipping; a new value redraws it.

#include <memory>

#include "ui/UIView.h"

class DownloadProgressView : public UIView {
 public:
  using Ptr = std::shared_ptr<DownloadProgressView>;

  static Ptr create(CGRect frame = CGRectZero) { return makeView<DownloadProgressView>(frame); }
  explicit DownloadProgressView(CGRect frame = CGRectZero);

  float downloadPercent() const { return downloadPercent_; }
  // Clamped to 0...1 so a record whose intact bytes exceed its declared
  // total never draws past the track.
  void setDownloadPercent(float percent);

  void drawRect(CGRect rect) override;

 private:
  float downloadPercent_ = 0;
};
