/*
 * Asks the user what to do when a finished chapter has lost files, then carries out the answer.
 * The check and the follow-up are separate calls joined only by the chapter id, since the record
 * can disappear while the alert is open. The caller's callback is expected to pass the choice on.
 */
#include "library/download/ChapterIntegrityPrompt.h"

#include <cstdint>

#include "foundation/NSBundle.h"
#include "library/download/ChapterDownloadItem.h"
#include "library/download/DownloadManager.h"
#include "ui/UIAlertView.h"

bool ChapterIntegrityPrompt::check(const ChapterDownloadItem& chapter, Answered answered) {
  if (chapter.checkChapterIntegratedWithOutTotalPages(nullptr, nullptr, nullptr, nullptr)) return true;
  // Copied out as a string so that the button block does not hold on to the record.
  const std::string chapterId = chapter.chapterId().value_or("");
  auto alert = UIAlertView::create(NSLocalizedString("Tips"), "章节文件丢失，是否重新下载？", {}, NSLocalizedString("NO"),
                                   {NSLocalizedString("YES")});
  alert->setClickedButtonBlock([answered = std::move(answered), chapterId](UIAlertView& shown, int index) {
    if (answered) answered(chapterId, index != shown.cancelButtonIndex());
  });
  alert->show();
  return false;
}

bool ChapterIntegrityPrompt::applyAnswer(const std::string& chapterId, bool downloadAgain) {
  auto manager = DownloadManager::sharedManager();
  // The chapter may have been deleted while the prompt was open.
  ChapterDownloadItem chapter = manager->queryChapterItemWithChapterId(chapterId);
  if (!chapter || !chapter.isValid() || chapter.isDeleted()) return false;
  // These zeros stay in place when the check cannot read the description, so the stored counts
  // then restart from 0. The check must run while the state is still complete, before the resume
  // or failure below changes it.
  std::int32_t totalPages = 0, intactPages = 0;
  std::int64_t totalSize = 0, intactSize = 0;
  (void)chapter.checkChapterIntegratedWithOutTotalPages(&totalPages, &intactPages, &totalSize, &intactSize);
  chapter.setDownloadedPageCount(intactPages);
  chapter.setDownloadedPageSize(intactSize);
  if (auto context = chapter.managedObjectContext()) (void)context->save();
  if (downloadAgain) {
    manager->resumeDownloadChapterWithChapterId(chapterId);
  } else {
    ChapterDownloadItem::notifyStateChangedWithChapterId(chapterId, ChapterDownloadStateFailed);
  }
  return true;
}
