#pragma once
// What the layers below the reader ask of it: its two entry points, its
// delegate, the reading properties handed to it, and the orientation lock of
// the reader on screen. The wiring registers the reader's implementation at
// start-up; until then opening does nothing.

#include <memory>
#include <string>
#include <vector>

#include "common/ServiceRegistry.h"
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

  // The registered reader; nullptr before one is registered.
  static std::shared_ptr<ReaderServices> shared() { return ServiceRegistry<ReaderServices>::get(); }
  static void setShared(std::shared_ptr<ReaderServices> reader) {
    ServiceRegistry<ReaderServices>::set(std::move(reader));
  }
};

// The reader screen as the navigation controller that shows it sees it: the
// orientation the user locked it in.
class ReaderScreen {
 public:
  virtual ~ReaderScreen() = default;
  // Whether the user locked the reader's orientation, and in which one
  // (1 portrait, 3 landscape right, 4 landscape left).
  virtual bool lockScreen() const = 0;
  virtual int myInterFaceOrientation() const = 0;
};
