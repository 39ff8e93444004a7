// The import guide's first page names the Documents folder of the home the
// client runs with, drawn into the room its picture leaves for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ShelfGridTestSupport.h"
#include "foundation/NSBundle.h"
#include "foundation/Sandbox.h"
#include "graphics/CGImage.h"
#include "graphics/UIImage.h"
#include "library/shelf/ImportGuidePages.h"

namespace fs = std::filesystem;

namespace {

// Opens the guide as a user would and compares the page images it hands to the reader with the
// bundle's, row by row. The wording of the folder line is tested apart from the drawing, with
// paths that need not exist.
class ImportGuideTest : public ShelfGridTest {
 protected:
  // The guide's page paths, opened as a user does: the help button on My Shelf.
  std::vector<std::string> openGuide() {
    auto help = grid()->viewWithTag(501);
    if (!help) return {};
    // The tap counts only if it opened exactly one more item in the reader; an empty list stands
    // for failure and fails the caller's size check.
    const std::size_t before = reader->opened.size();
    UIDriver::tap(help);
    if (reader->opened.size() != before + 1) return {};
    return reader->opened.back().pages;
  }
  static std::string bundlePage(int number) {
    return NSBundle::mainBundle().bundleWithName("guide")->pathForResource(std::to_string(number) + ".png", "").value();
  }
  // Pixel rows [top, bottom) (page points) where `page` differs from the bundle's first page.
  static int differingRows(const std::string& page, double top, double bottom) {
    auto drawn = UIImage::imageWithContentsOfFile(page);
    auto plain = UIImage::imageWithContentsOfFile(bundlePage(1));
    // -1 marks a missing or differently sized image and fails both kinds of check, == 0 and > 8.
    if (!drawn || !plain) return -1;
    auto a = drawn->CGImage();
    auto b = plain->CGImage();
    if (a->width() != b->width() || a->height() != b->height()) return -1;
    int rows = 0;
    // Images have two pixels per point: points 366 to 396 are rows 732 to 791.
    for (int y = static_cast<int>(top * 2); y < static_cast<int>(bottom * 2); ++y) {
      for (int x = 0; x < a->width(); ++x) {
        const RGBA8 p = a->pixelAt(x, y), q = b->pixelAt(x, y);
        // A pixel differs when its channel differences add up to more than 24, so 8 in each
        // channel still passes as equal. One such pixel counts the whole row.
        if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) {
          ++rows;
          break;
        }
      }
    }
    return rows;
  }
};

TEST_F(ImportGuideTest, TheFirstPageIsDrawnForTheHomeInUseAndTheOthersAreTheBundles) {
  showPage();
  // The second home is over 240 characters long, which puts the two-line limit to the test. It is
  // split into names of 120 characters, so neither exceeds the usual 255-byte limit for one name.
  const fs::path homes[] = {home(), home() / std::string(120, 'h') / std::string(120, 'o') / "me"};
  std::vector<std::string> firstPages;
  for (const auto& dir : homes) {
    ASSERT_TRUE(Sandbox::setHome(dir.string()).ok());
    const auto pages = openGuide();
    ASSERT_EQ(pages.size(), 3u) << dir;
    EXPECT_EQ(pages[0].rfind(Sandbox::cachesPath() + "/", 0), 0u) << pages[0];
    EXPECT_EQ(pages[1], bundlePage(2));
    EXPECT_EQ(pages[2], bundlePage(3));
    // Only the folder's band (two lines under the words) changes.
    EXPECT_GT(differingRows(pages[0], 366, 396), 8) << "the folder is written: " << dir;
    EXPECT_EQ(differingRows(pages[0], 0, 364), 0);
    EXPECT_EQ(differingRows(pages[0], 398, 480), 0) << "a long folder stays in its two lines";
    firstPages.push_back(pages[0]);
  }
  auto first = UIImage::imageWithContentsOfFile(firstPages[0])->CGImage();
  auto second = UIImage::imageWithContentsOfFile(firstPages[1])->CGImage();
  int differences = 0;
  for (int y = 732; y < 792; ++y)
    for (int x = 0; x < first->width(); ++x) differences += first->pixelAt(x, y) != second->pixelAt(x, y);
  EXPECT_GT(differences, 100) << "each home's page names its own folder";
}

TEST_F(ImportGuideTest, TheFolderIsNamedFromTheUserHomeWhenItLiesThere) {
  // Only whole folder names count: /home/user2 starts with the text /home/u but does not lie in
  // it. A trailing slash makes no difference, an empty or root user home shortens nothing, and a
  // byte that is not valid UTF-8 becomes U+FFFD.
  const struct {
    const char* documents;
    const char* userHome;
    const char* line;
  } cases[] = {
      {"/home/u/.local/share/kolulumeta/Documents", "/home/u", "本机位置：~/.local/share/kolulumeta/Documents"},
      {"/home/u/Documents", "/home/u/", "本机位置：~/Documents"},
      {"/home/user2/Documents", "/home/u", "本机位置：/home/user2/Documents"},
      {"/work/run/home/Documents", "/home/u", "本机位置：/work/run/home/Documents"},
      {"/work/Documents", "", "本机位置：/work/Documents"},
      {"/work/Documents", "/", "本机位置：/work/Documents"},
      {"/work/\xff/Documents", "/home/u", "本机位置：/work/\xEF\xBF\xBD/Documents"},
  };
  for (const auto& c : cases) EXPECT_EQ(ImportGuidePages::folderLine(c.documents, c.userHome), c.line) << c.documents;
}

}  // namespace
