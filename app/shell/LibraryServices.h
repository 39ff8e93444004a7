#pragma once
// What the shell asks of the library: the bookshelf channel and the
// download manager screen, the download queue's settings, the start-up
// shelf request and archive scan, and the shelf's new-chapter marks. The
// wiring registers the library's implementation at start-up; with none
// registered the calls do nothing and the screens are null.

#include <memory>

#include "common/ServiceRegistry.h"
#include "ui/UIViewController.h"

class LibraryServices {
 public:
  virtual ~LibraryServices() = default;

  // Channel 0 of the root screen.
  virtual UIViewController::Ptr bookshelfChannel() = 0;
  // Whether the channel screen lets the root screen's swipes switch
  // channels (not while the shelf grid is being edited).
  virtual bool bookshelfChannelAcceptsSwipes() = 0;
  // Brings the bookshelf channel screen back from Recently Read to My Shelf.
  virtual void backToMyShelf(const UIViewController::Ptr& bookshelfChannel) = 0;
  virtual UIViewController::Ptr downloadManagerViewController() = 0;

  // Creates the download queue, which resumes the chapters left waiting.
  virtual void startDownloadManager() = 0;
  virtual void userOperateOnlyDownloadInWifi(bool on) = 0;
  virtual void setDownloadStackSize(int count) = 0;

  // Imports new archives from Documents and drops the comics whose archive
  // is gone. Runs on a background queue.
  virtual void scanDocuments() = 0;
  // Starts the synchronisation of the account's shelf at launch.
  virtual void preRequestRemoteData() = 0;
  // The application badge shows the count of comics with new chapters.
  virtual void notifyUpdateCountOnAppIcon() = 0;
  // The user saw the shelf's new-chapter marks.
  virtual void checkAndMarkChapterUpdatePrompted() = 0;

  static std::shared_ptr<LibraryServices> shared() { return ServiceRegistry<LibraryServices>::get(); }
  static void setShared(std::shared_ptr<LibraryServices> library) {
    ServiceRegistry<LibraryServices>::set(std::move(library));
  }
};
