#pragma once
// What the library asks of the reader: its two entry points, its delegate,
// and the dictionaries that travel between them. The reader registers its
// implementation when it is built; until then opening does nothing.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"

class UINavigationController;

// ReaderProps keys (a Json object handed to showVCWithProps).
namespace ReaderPropsKey {
inline constexpr char bookId[] = "bookId";
inline constexpr char bookName[] = "bookName";
inline constexpr char chapterId[] = "chapterId";
inline constexpr char chapterName[] = "chapterName";
inline constexpr char authorId[] = "authorId";
inline constexpr char shareImgUrl[] = "shareImgUrl";
inline constexpr char description[] = "description";
inline constexpr char chapterArray[] = "chapterArray";
inline constexpr char pageNo[] = "pageNo";          // text or number, counted from 1
inline constexpr char recent[] = "recent";          // bool
inline constexpr char jsonUrl[] = "jsonUrl";        // online chapter description
inline constexpr char downloadUrl[] = "downloadUrl";  // downloaded chapter folder
inline constexpr char commentCount[] = "commentCount";
}  // namespace ReaderPropsKey

// Posted when the reader's progress report got an answer (user info
// "bookId"): an open detail page of that comic and the reading history fetch
// again.
inline constexpr char NotifyViewRefresh[] = "NotifyViewRefresh";

// Keys of the reading record the reader hands to
// BookshelfManager::saveRecentReadInfo when its progress report cannot go.
namespace ReadingRecordKey {
inline constexpr char userId[] = "userId";  // only when logged in
inline constexpr char chapterId[] = "chapterId";
inline constexpr char comicId[] = "comicId";
inline constexpr char phoneUDID[] = "phoneUDID";
inline constexpr char readNum[] = "readNum";          // pages read
inline constexpr char lastReadNum[] = "lastReadNum";  // current page, from 1
inline constexpr char loginStatus[] = "loginStatus";  // 0 or 1
inline constexpr char type[] = "type";                // "flash"
}  // namespace ReadingRecordKey

// The reader's delegate: told when a reader opened from the store is left
// by its back button, before it goes.
class CartoonViewCtlDelegate {
 public:
  virtual ~CartoonViewCtlDelegate() = default;
  virtual void showSummaryView() {}
};

class ReaderServices {
 public:
  virtual ~ReaderServices() = default;

  // Opens a chapter (online from "jsonUrl", else the folder "downloadUrl")
  // and pushes the reader onto `navCtl`. Nothing opens while another reader
  // exists.
  virtual void showVCWithProps(const Json& props, bool isOnline, std::weak_ptr<CartoonViewCtlDelegate> delegate,
                               bool isFromStore, const std::shared_ptr<UINavigationController>& navCtl) = 0;
  // Opens the images of an imported comic (or the import guide) at page
  // `pageNo` counted from 1 (0 and 1 both open the first), under the given
  // comic id and name. On closing, the reader stores its page with
  // LocalBookManager::updateLocalBookByComicId.
  virtual void showImportComic(const std::string& bookId, const std::string& bookName,
                               const std::vector<std::string>& imagePaths, int pageNo) = 0;
  // Whether the user locked the reader's orientation, and in which one
  // (1 portrait, 3 landscape right, 4 landscape left).
  virtual bool lockScreen() const { return false; }
  virtual int myInterFaceOrientation() const { return 1; }

  // The registered reader (held weakly); nullptr before it is built.
  static std::shared_ptr<ReaderServices> shared();
  static void setShared(std::weak_ptr<ReaderServices> reader);
};
