/*
 * Splits a comic's chapter records into finished and unfinished lists. Both public queries go
 * through one helper, which reads the relation afresh, keeps the records whose state does or does
 * not equal 4, and sorts them, so the two lists never overlap.
 */
#include "library/download/BookDownloadItem.h"

#include <algorithm>

#include "library/download/ChapterDownloadItem.h"

namespace {

std::optional<std::vector<ChapterDownloadItem>> chaptersWhere(const BookDownloadItem& book, bool complete) {
  // Checked before the relation is read. A gone record gives nullopt, while a live one without
  // matches gives an empty list.
  if (!book.isValid() || book.isDeleted()) return std::nullopt;
  std::vector<ChapterDownloadItem> chapters;
  for (auto& chapter : book.chapterDownloadItems()) {
    const bool isComplete = chapter.downloadState() == ChapterDownloadStateComplete;
    if (isComplete == complete) chapters.push_back(std::move(chapter));
  }
  std::stable_sort(chapters.begin(), chapters.end(), [](const ChapterDownloadItem& a, const ChapterDownloadItem& b) {
    return a.chapterIndex() < b.chapterIndex();
  });
  return chapters;
}

}  // namespace

std::vector<ChapterDownloadItem> BookDownloadItem::chapterDownloadItems() const {
  return toManyAs<ChapterDownloadItem>("chapterDownloadItems");
}

std::optional<std::vector<ChapterDownloadItem>> BookDownloadItem::downloadingChapterItems() const {
  return chaptersWhere(*this, false);
}

std::optional<std::vector<ChapterDownloadItem>> BookDownloadItem::downloadedChapterItems() const {
  return chaptersWhere(*this, true);
}
