#pragma once
// What the help overlay asks of the screen that shows it.

class HelpViewDelegate {
 public:
  virtual ~HelpViewDelegate() = default;
  // The overlay was tapped: the owner removes and releases it.
  virtual void removeHelpView() = 0;
};
