#pragma once
// The last few plain-text layouts made on this thread, kept for the next
// caller that asks for the same one (internal to the graphics module).
//
// A label measures its text, places it and draws it: three layouts of the
// same text in the same box in a row, and the same again on each redraw.
// Keeping the last few turns those into one. The key is the text Pango
// gets (already cut to what the box can show, so comparing it is cheap),
// the font and the layout settings. Layouts of longer texts are made each
// time and not kept.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "graphics/PangoSupport.h"

namespace PangoSupport {

class RecentLayouts {
 public:
  // The layout of `text` by `spec` down to `neededHeight`, made now or kept
  // from an earlier call on this thread. `spec` must carry no attributes.
  static std::shared_ptr<const PiecewiseLayout> layout(std::string text, const LayoutSpec& spec, double neededHeight);
  // The same, made by `make` from the text when it is not kept: for a
  // layout put together in another way that has the same lines.
  static std::shared_ptr<const PiecewiseLayout> layout(
      std::string text, const LayoutSpec& spec, double neededHeight,
      const std::function<std::shared_ptr<const PiecewiseLayout>(const std::string&)>& make);

  // How many layouts are kept, and the longest text whose layout is: a
  // layout holds its text shaped, so a few of long ones would hold on to
  // tens of megabytes.
  static constexpr std::size_t kKept = 4;
  static constexpr std::size_t kMaxKeptTextBytes = 128 * 1024;
};

}  // namespace PangoSupport
