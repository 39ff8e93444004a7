/*
 * Builds the page and frame records in one pass over a chapter's JSON. Raw bytes are parsed first
 * and then handed to the overload for a parsed document, which picks the pages to take and turns
 * each into a record together with its frames. Colours and rectangles arrive as comma-separated
 * texts and share one splitter. No state is kept between calls, so the result depends on the input
 * alone.
 */
#include "reader/PageRecordParser.h"

#include <string>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "foundation/JsonReading.h"
#include "library/download/ChapterDescription.h"

namespace {

namespace D = NSDictionaryAdditions;

// The comma-separated parts of a text; an empty text has one empty part.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // The parts are views into the caller's text, so they must not outlive it. A trailing comma
    // yields a final empty part, because a start equal to the text's length is still valid for
    // substr.
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

FrameInfo makeFrame(const Json& info, std::int32_t index, float width, float height) {
  FrameInfo frame;
  frame.index = index;
  // The text holds fractions of the page, scaled here to points: "0.5,0,0.5,0.25" on a 640 x 960
  // page becomes x 320, y 0, width 320, height 240. A page without a mobile size therefore gets
  // frames of zero size.
  const CGRect unit = PageRecordParser::rectFromText(D::stringValueForKey(info, "rect", "0,0,0,0"));
  frame.rect = CGRectMake(unit.origin.x * width, unit.origin.y * height, unit.size.width * width,
                          unit.size.height * height);
  frame.background = PageRecordParser::colorFromText(D::stringValueForKey(info, "background", "0,0,0"));
  return frame;
}

PageInfo makePage(const ChapterPage& source, std::int32_t index) {
  const Json& info = *source.info;
  PageInfo page;
  page.index = index;
  page.frameCount = D::intValueForKey(info, "frameNum", 0);
  page.fileName = D::stringValueForKey(info, "fileName", "");
  page.imageUrl = source.imageUrl;
  page.imageId = D::intValueForKey(info, "image_id", 0);
  page.style = D::intValueForKey(info, "style", 0);
  page.background = PageRecordParser::colorFromText(D::stringValueForKey(info, "background", "0,0,0"));
  page.mobileImgWidth = D::floatValueForKey(info, "mobileImgWidth", 0);
  page.mobileImgHeight = D::floatValueForKey(info, "mobileImgHeight", 0);
  page.imgWidth = D::floatValueForKey(info, "imgWidth", 0);
  page.imgHeight = D::floatValueForKey(info, "imgHeight", 0);
  const Json* frames = D::arrayValueForKey(info, "frame");
  // A missing "frame" array counts as zero entries, which makes the result zero, so the loop below
  // never dereferences the null pointer. The declared count is then replaced by the number really
  // taken, keeping frameCount equal to frames.size().
  const std::size_t frameCount =
      ChapterDescription::consideredCount(page.frameCount, frames ? frames->size() : std::size_t{0});
  page.frameCount = static_cast<std::int32_t>(frameCount);
  page.frames.reserve(frameCount);
  for (std::size_t j = 0; j < frameCount; ++j) {
    page.frames.push_back(
        makeFrame((*frames)[j], static_cast<std::int32_t>(j), page.mobileImgWidth, page.mobileImgHeight));
  }
  return page;
}

}  // namespace

ParsedChapterDescription PageRecordParser::parse(const Data& bytes) {
  const Json description = JsonReading::parse(bytes.begin(), bytes.end());
  // Bytes that fail to parse give the default record, with isJson false and no pages.
  if (description.is_discarded()) return {};
  return parse(description);
}

ParsedChapterDescription PageRecordParser::parse(const Json& description) {
  ParsedChapterDescription parsed;
  parsed.isJson = !description.is_discarded();
  parsed.declaredPageCount = ChapterDescription::declaredPageCount(description);
  parsed.displayStyle = D::intValueForKeyPath(description, "header.editorCfg.disPlayStyle", 0);
  const auto pages = ChapterDescription::consideredPages(description);
  parsed.pages.reserve(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    parsed.pages.push_back(makePage(pages[i], static_cast<std::int32_t>(i)));
  }
  return parsed;
}

UIColor::Ptr PageRecordParser::colorFromText(std::string_view text) {
  const auto parts = splitAtCommas(text);
  double rgb[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3 && i < parts.size(); ++i) rgb[i] = D::intFromString(parts[i]);
  return UIColor::colorWithRGBA(rgb[0], rgb[1], rgb[2], 1);
}

CGRect PageRecordParser::rectFromText(std::string_view text) {
  const auto parts = splitAtCommas(text);
  double v[4] = {0, 0, 0, 0};
  // Parts beyond the fourth are ignored.
  for (std::size_t i = 0; i < 4 && i < parts.size(); ++i) v[i] = D::doubleFromString(parts[i]);
  return CGRectMake(v[0], v[1], v[2], v[3]);
}
