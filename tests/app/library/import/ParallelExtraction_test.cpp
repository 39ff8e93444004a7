// ZIP extraction with several readers at once: the same files as one pass,
// the same refusals, and the limits held across threads.

#include <filesystem>
#include <set>
#include <string>

#include "ImportFixtures.h"
#include "TestEnvironment.h"
#include "library/import/ArchiveExtractor.h"

namespace fs = std::filesystem;

namespace {
// The callable opens the archive anew on each call, so the extractor can obtain several
// independent readers instead of sharing one. The path is resolved once, when the lambda is built,
// and is owned by it.
Result<ExtractionSummary> extractInParallel(const std::string& archive, const fs::path& folder, unsigned threads,
                                            ExtractionLimits limits = {}) {
  return ArchiveExtractor::extractAllInParallel([path = fixture(archive)] { return ArchiveReader::openZip(path); },
                                                folder.string(), threads, limits);
}

class ParallelExtractionTest : public KLTest {};

TEST_F(ParallelExtractionTest, GivesTheFilesOfOnePass) {
  auto reader = ArchiveReader::openZip(fixture("comic.zip"));
  ASSERT_TRUE(reader.ok());
  auto serial = ArchiveExtractor::extractAll(**reader, (home() / "serial").string());
  ASSERT_TRUE(serial.ok());
  // One thread goes through the parallel path too. Each count unpacks into its own folder,
  // parallel30 for 3 threads, so files left by one round cannot hide files missing in the next.
  for (unsigned threads : {1u, 3u, 8u}) {
    const fs::path folder = home() / ("parallel" + std::to_string(threads * 10));
    auto parallel = extractInParallel("comic.zip", folder, threads);
    ASSERT_TRUE(parallel.ok()) << threads;
    EXPECT_EQ(parallel->extracted, serial->extracted) << threads;
    EXPECT_EQ(filesUnder(folder), filesUnder(home() / "serial")) << threads;
    EXPECT_EQ(fs::file_size(folder / "comic/010.jpg"), 37551u);
  }
}

TEST_F(ParallelExtractionTest, HostileEntriesStayInsideTheFolder) {
  const fs::path folder = home() / "Caches/x/out";
  auto result = extractInParallel("hostile.zip", folder, 4);
  ASSERT_TRUE(result.ok());
  EXPECT_GE(result->skipped.size(), 4u);  // "..", absolute, "\" with "..", the link
  // The walk covers the whole home, since an escaped entry would land outside the output folder.
  // That folder lies three levels down, so up to three ".." steps still end where the walk looks.
  for (const auto& entry : fs::recursive_directory_iterator(home())) {
    EXPECT_EQ(entry.path().string().find("evil-dotdot"), std::string::npos) << entry.path();
    EXPECT_EQ(entry.path().string().find("evil-backslash"), std::string::npos) << entry.path();
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
  }
  EXPECT_TRUE(fs::exists(folder / "ok/001.jpg"));
}

TEST_F(ParallelExtractionTest, LimitsHoldAcrossThreads) {
  // comic.zip: 8 entries, 56493 bytes.
  EXPECT_FALSE(extractInParallel("comic.zip", home() / "few", 3, ExtractionLimits{3, 1ull << 30}).ok());
  // The entry limit of 100 leaves only the bytes to fail: 56493 is 493 over.
  EXPECT_FALSE(extractInParallel("comic.zip", home() / "small", 3, ExtractionLimits{100, 56000}).ok());
  // Both limits are inclusive: 8 of 8 entries and 56493 of 56493 bytes pass.
  EXPECT_TRUE(extractInParallel("comic.zip", home() / "enough", 3, ExtractionLimits{8, 56493}).ok());
  EXPECT_FALSE(extractInParallel("missing.zip", home() / "none", 2).ok());
}
}  // namespace
