#pragma once
// What the reader settings screen hands back when it closes: every close
// sends all three, in this order, changed or not.

class CartoonSettingViewDelegate {
 public:
  virtual ~CartoonSettingViewDelegate() = default;
  // Whether roast comments are shown at all.
  virtual void alwaysShowTCBtn(bool show) = 0;
  // 0 page, 1 frame by frame, 2 mixed.
  virtual void setReadMode(int mode) = 0;
  // 3, 5 or 8 seconds.
  virtual void setAutoPlayIntervalTime(float seconds) = 0;
};
