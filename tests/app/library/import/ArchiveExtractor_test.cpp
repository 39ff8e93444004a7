/*
 * Unpacks sample zip and rar archives into folders below the test's home and checks what ends up
 * on disk. The extract helper opens an archive and passes its reader to the extractor, so a
 * failure to open and a failure to unpack reach the test as the same kind of result. The tests
 * cover the cleaning of entry names, equal results for both formats, entries that point outside
 * the folder, damaged input and the limits.
 */
#include <filesystem>
#include <set>
#include <string>

#include "ImportFixtures.h"
#include "TestEnvironment.h"
#include "library/import/ArchiveExtractor.h"

namespace fs = std::filesystem;

namespace {
// The file ending picks the reader, and whatever is not ".zip" is opened as rar. Limits left out
// mean the extractor's defaults.
Result<ExtractionSummary> extract(const std::string& archive, const fs::path& folder, ExtractionLimits limits = {}) {
  const bool zip = archive.ends_with(".zip");
  auto reader = zip ? ArchiveReader::openZip(fixture(archive)) : ArchiveReader::openRar(fixture(archive));
  if (!reader) return reader.error();
  return ArchiveExtractor::extractAll(**reader, folder.string(), limits);
}

class ArchiveExtractorTest : public KLTest {};

TEST_F(ArchiveExtractorTest, SafeRelativePathRefusesNamesThatLeaveTheFolder) {
  // A null expected value means that the name must be refused. Backslashes count as separators,
  // and "." or empty parts are dropped, so "./a//b.jpg" becomes "a/b.jpg". "ok/../../evil.jpg" is
  // refused although it starts inside, and "." because nothing is left of it.
  const struct { const char* name; const char* expected; } cases[] = {
      {"comic/001.jpg", "comic/001.jpg"},
      {"comic\\extra\\003.jpg", "comic/extra/003.jpg"},
      {"./a//b.jpg", "a/b.jpg"},
      {"../x", nullptr},
      {"/abs", nullptr},
      {"a\\..\\..\\x", nullptr},
      {"ok/../../evil.jpg", nullptr},
      {"C:\\evil.jpg", nullptr},
      {"c:evil.jpg", nullptr},
      {"", nullptr},
      {".", nullptr},
      {"bad\nname", nullptr},
  };
  for (const auto& c : cases) {
    auto got = ArchiveExtractor::safeRelativePath(c.name);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(*got, c.expected) << c.name;
    } else {
      EXPECT_FALSE(got.has_value()) << c.name << " -> " << got.value_or("");
    }
  }
}

TEST_F(ArchiveExtractorTest, ZipAndRarOfTheSameComicExtractTheSameFiles) {
  const std::set<std::string> expected = {"comic/001.jpg", "comic/002.jpg", "comic/010.jpg", "comic/notes.txt",
                                          "comic/extra/003.jpg", "comic/extra/004.png"};
  for (const char* archive : {"comic.zip", "comic-stored.rar"}) {
    const fs::path folder = home() / archive;
    auto result = extract(archive, folder);
    ASSERT_TRUE(result.ok()) << archive << ": " << result.error().message;
    EXPECT_EQ(filesUnder(folder), expected) << archive;
    // The name comparison alone would accept empty files; the size shows that the content was
    // unpacked in both formats.
    EXPECT_EQ(fs::file_size(folder / "comic/010.jpg"), 37551u) << archive;
  }
}

TEST_F(ArchiveExtractorTest, HostileEntriesNeverWriteOutsideTheFolder) {
  for (const char* archive : {"hostile.zip", "hostile-stored.rar"}) {
    const fs::path sandbox = home() / (std::string("box-") + archive);
    // The target lies two levels inside the sandbox, so an entry that climbs one or two levels up
    // would still land where the walk below finds it.
    const fs::path folder = sandbox / "inner" / "extract";
    auto result = extract(archive, folder);
    ASSERT_TRUE(result.ok()) << archive << ": " << result.error().message;
    // Bad entries are skipped and counted while the extraction as a whole succeeds; the ordinary
    // file checked at the end must still arrive.
    EXPECT_GE(result->skipped.size(), 2u) << archive;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox)) {
      EXPECT_FALSE(entry.is_symlink()) << entry.path();
      EXPECT_EQ(entry.path().string().find("evil-dotdot"), std::string::npos);
      EXPECT_EQ(entry.path().string().find("evil-backslash"), std::string::npos);
      EXPECT_EQ(entry.path().string().find("evil-mixed"), std::string::npos);
      EXPECT_EQ(entry.path().string().find("evil-absolute"), std::string::npos);
      // The walk also meets the two folders leading to the target, so they are exempt. The added
      // slash keeps a sibling such as "extract2" from passing as part of the folder.
      if (entry.path() != folder.parent_path() && entry.path() != folder) {
        EXPECT_TRUE(entry.path().string().starts_with(folder.string() + "/")) << entry.path();
      }
    }
    EXPECT_TRUE(fs::exists(folder / "ok/001.jpg")) << archive;
  }
}

TEST_F(ArchiveExtractorTest, DamagedAndEncryptedArchivesFail) {
  for (const char* archive : {"truncated-stored.rar", "rar4_encrypted.rar", "rar5_truncated_huff.rar"}) {
    auto result = extract(archive, home() / archive);
    EXPECT_FALSE(result.ok()) << archive;
  }
  // Calls the reader directly, because the helper would choose the rar reader by the file ending
  // and the mismatch would never be tried.
  EXPECT_FALSE(ArchiveReader::openZip(fixture("comic-stored.rar")).ok());
  EXPECT_FALSE(ArchiveReader::openRar(home() / "missing.rar").ok());
}

TEST_F(ArchiveExtractorTest, RarFiveVariantsAndLimits) {
  auto unicode = extract("rar5_unicode.rar", home() / "u");
  ASSERT_TRUE(unicode.ok()) << unicode.error().message;
  EXPECT_GE(unicode->extracted, 1u);

  auto solid = extract("rar5_solid.rar", home() / "s");
  ASSERT_TRUE(solid.ok()) << solid.error().message;
  EXPECT_GE(solid->extracted, 2u);

  auto links = extract("rar5_symlink.rar", home() / "l");
  ASSERT_TRUE(links.ok()) << links.error().message;
  // The link has to appear among the skipped entries, and the loop below makes sure that no link
  // was created on disk either.
  EXPECT_FALSE(links->skipped.empty());
  for (const auto& f : filesUnder(home() / "l")) EXPECT_FALSE(f.starts_with("LINK:")) << f;

  // The archive holds six files, so a first limit of 3 fails despite ample room in the second.
  // Below, 100 is enough, but 010.jpg alone has 37551 bytes against 10000.
  EXPECT_FALSE(extract("comic.zip", home() / "few", ExtractionLimits{3, 1ull << 30}).ok());
  EXPECT_FALSE(extract("comic.zip", home() / "small", ExtractionLimits{100, 10000}).ok());
}
}  // namespace
