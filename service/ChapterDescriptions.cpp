/*
 * Builds a chapter's JSON description page by page, mixing the catalogue's data with faults asked
 * for in the query. describeSampleChapter runs two counters: the page's place in the answer, which
 * drives file names, ids and the fault options, and the index of the image behind it, which drives
 * size, file and frames. samplePageImageSize and layOutPage both work from that image index and
 * the chapter's own page count, so repeated images look the same each time. No state is kept
 * between calls.
 */
#include "ChapterDescriptions.h"

#include <filesystem>

namespace {

int intOption(const httplib::Params& options, const char* name, int fallback) {
  const auto found = options.find(name);
  if (found == options.end()) return fallback;
  try {
    // stoi reads leading digits, so "12abc" gives 12; text without a number, or one too large for
    // int, throws and ends in the fallback.
    return std::stoi(found->second);
  } catch (...) {
    return fallback;
  }
}

std::int64_t fileSize(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a missing file through ec instead of throwing; the size it
  // returns then is meaningless, so ec decides.
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

// The index of the long strip in chapters of six pages or more.
constexpr int kTallImageIndex = 4;

struct FrameLayout {
  const char* rect;
  const char* background;
};

ServiceJson frames(std::initializer_list<FrameLayout> layout) {
  ServiceJson list = ServiceJson::array();
  for (const auto& frame : layout) list.push_back(ServiceJson{{"rect", frame.rect}, {"background", frame.background}});
  return list;
}

// Frames and backgrounds of a page image, by its index.
void layOutPage(ServiceJson& page, int imageIndex, int chapterPageCount) {
  // Must stay the same test as in samplePageImageSize, or the long strip's size and its frameless
  // layout would fall on different pages.
  if (imageIndex == kTallImageIndex && chapterPageCount > kTallImageIndex + 1) {
    page["frameNum"] = 0;
    page["background"] = "255,255,255";
    page["frame"] = ServiceJson::array();
    return;
  }
  // Image 5 starts the cycle again with one frame. Index 4 reaches the default case only in
  // chapters of five pages; in longer ones the tall page takes it, and index 9 is the first to get
  // there.
  switch (imageIndex % 5) {
    case 0:
      page["frameNum"] = 1;
      page["background"] = "0,0,0";
      page["frame"] = frames({{"0,0,1,1", "0,0,0"}});
      break;
    case 1:
      page["frameNum"] = 3;
      page["background"] = "255,255,255";
      // Each band starts 0.33 below the one before and is 0.34 high, so neighbours overlap by 0.01
      // and the last ends at 0.66 + 0.34 = 1.
      page["frame"] = frames({{"0,0,1,0.34", "0,0,0"}, {"0,0.33,1,0.34", "0,0,1"}, {"0,0.66,1,0.34", "1,1,1"}});
      break;
    case 2:
      page["frameNum"] = 2;
      page["background"] = "0,0,255";
      page["frame"] = frames({{"0,0,0.5,1", "255,0,0"}, {"0.5,0,0.5,1", "0,255,0"}});
      break;
    case 3:
      // Declares four frames, lists two: the reader shows the two.
      page["frameNum"] = 4;
      page["background"] = "1,1,0";
      page["frame"] = frames({{"0,0,1,0.5", "1,1,0"}, {"0,0.5,1,0.5", "0,0,0"}});
      break;
    default:
      page["frameNum"] = 0;
      page["background"] = "0,0,0";
      page["frame"] = ServiceJson::array();
      break;
  }
}

}  // namespace

PageImageSize samplePageImageSize(int imageIndex, int chapterPageCount) {
  if (imageIndex == kTallImageIndex && chapterPageCount > kTallImageIndex + 1) return {800, 4000};
  return {};
}

ServiceJson describeSampleChapter(ServiceContext& context, const std::string& comicId,
                                  const CatalogueChapter& chapter, const std::string& pageBase,
                                  const httplib::Params& options) {
  // Keeps the answer between 1 and 500 pages: repeat=0 gives one page, repeat=9999 gives 500.
  const int pageCount = std::clamp(intOption(options, "repeat", chapter.pageCount), 1, 500);
  // -1 equals no page index, so an option left out, or one without a number, touches no page.
  const int brokenPage = intOption(options, "brokenPage", -1);
  const int shortPage = intOption(options, "shortPage", -1);
  const int noUrlPage = intOption(options, "noUrlPage", -1);
  long long chapterNumber = 0;
  // An id that isn't a number leaves 0, which still gives usable "image_id" and "disPlayStyle"
  // values.
  try {
    chapterNumber = std::stoll(chapter.id);
  } catch (...) {
  }

  ServiceJson pages = ServiceJson::array();
  for (int i = 0; i < pageCount; ++i) {
    // With repeat=12 on a chapter of five images, page 7 shows image 2.
    const int image = i % chapter.pageCount;
    const PageImageSize size = samplePageImageSize(image, chapter.pageCount);
    const auto path = context.images.pagePath(comicId, chapter.id, image, size.width, size.height);
    std::int64_t bytes = path ? fileSize(*path) : 0;
    if (i == shortPage) bytes += 4096;
    // 9999 lies past the limit of 500 pages, so it never names a page of this answer. "of" is
    // added only when repeat changed the count: page 7 above becomes "7.jpg?of=5", which carries
    // the number of real images along.
    const std::string url = pageBase + std::to_string(i == brokenPage ? 9999 : i) + ".jpg" +
                            (pageCount != chapter.pageCount ? "?of=" + std::to_string(chapter.pageCount) : "");
    ServiceJson page{{"frameNum", 0},
                     {"fileName", std::to_string(i) + ".jpg"},
                     {"mobileImgUrl", url},
                     {"mobileFileSize", bytes},
                     {"image_id", static_cast<int>(chapterNumber % 100000) * 1000 + i + 1},
                     {"style", i % 3},
                     {"background", "0,0,0"},
                     {"mobileImgWidth", size.width},
                     {"mobileImgHeight", size.height},
                     {"imgWidth", size.width * 2},
                     {"imgHeight", size.height * 2}};
    // Replaces the placeholder "frameNum" and "background" set above and adds "frame".
    layOutPage(page, image, chapter.pageCount);
    if (i == noUrlPage) page["mobileImgUrl"] = 12345;
    pages.push_back(std::move(page));
  }
  return ServiceJson{{"header", ServiceJson{{"pageNum", pageCount},
                                            {"comicId", comicId},
                                            {"chapterId", chapter.id},
                                            {"chapterName", chapter.title},
                                            {"editorCfg", ServiceJson{{"disPlayStyle", chapterNumber % 2}}}}},
                     {"page", pages}};
}
