#pragma once
// A screen that reloads its content when its channel's button is tapped
// again. The root screen asks the channel's top screen for it with
// dynamic_cast; a screen without it is left alone.

class ContentRefreshing {
 public:
  virtual ~ContentRefreshing() = default;
  virtual void performRefreshContent() = 0;
};
