/*
 * Keeps a short list of layouts per thread, most recent first, so it needs no lock. The first
 * overload supplies a maker that builds a plain PiecewiseLayout and hands over to the second,
 * which looks the request up by text, font and settings, and on a miss makes the layout and stores
 * it. Callers share the kept object, which is const.
 */
#include "graphics/RecentLayouts.h"

#include <algorithm>
#include <deque>

namespace PangoSupport {

namespace {

struct RecentLayoutKey {
  std::string text, font;
  int width, indent, spacing, height;
  float lineSpacing;
  PangoAlignment alignment;
  bool justify, autoDir;
  PangoWrapMode wrap;
  PangoEllipsizeMode ellipsize;
  double neededHeight;

  bool operator==(const RecentLayoutKey&) const = default;
};

RecentLayoutKey recentLayoutKey(std::string text, const LayoutSpec& spec, double neededHeight) {
  std::string font;
  if (spec.font) {
    // The description is compared as a string, so equal fonts match whichever pointer they come
    // through; no font gives an empty string.
    char* described = pango_font_description_to_string(spec.font);
    font = described;
    g_free(described);
  }
  return {std::move(text), std::move(font), spec.width,     spec.indent,    spec.spacing,  spec.height, spec.lineSpacing,
          spec.alignment,  spec.justify,    spec.autoDir,   spec.wrap,      spec.ellipsize, neededHeight};
}

struct RecentLayout {
  RecentLayoutKey key;
  std::shared_ptr<const PiecewiseLayout> layout;
};

}  // namespace

std::shared_ptr<const PiecewiseLayout> RecentLayouts::layout(std::string text, const LayoutSpec& spec,
                                                             double neededHeight) {
  return layout(std::move(text), spec, neededHeight, [&](const std::string& kept) {
    return std::make_shared<const PiecewiseLayout>(kept, spec, neededHeight);
  });
}

std::shared_ptr<const PiecewiseLayout> RecentLayouts::layout(
    std::string text, const LayoutSpec& spec, double neededHeight,
    const std::function<std::shared_ptr<const PiecewiseLayout>(const std::string&)>& make) {
  if (text.size() > kMaxKeptTextBytes) return make(text);
  thread_local std::deque<RecentLayout> recent;
  // The text moves into the key here, so the maker below must read key.text.
  RecentLayoutKey key = recentLayoutKey(std::move(text), spec, neededHeight);
  const auto found = std::find_if(recent.begin(), recent.end(), [&](const RecentLayout& r) { return r.key == key; });
  if (found != recent.end()) {
    // Moved out first, since erasing from a deque invalidates the iterator and references.
    RecentLayout hit = std::move(*found);
    recent.erase(found);
    recent.push_front(std::move(hit));
    return recent.front().layout;
  }
  auto made = make(key.text);
  recent.push_front({std::move(key), made});
  if (recent.size() > kKept) recent.pop_back();
  return made;
}

}  // namespace PangoSupport
