#pragma once
// What the page view tells the reader screen that owns it. Every callback
// has an empty default so a screen implements only what it shows.

#include <memory>
#include <string>

#include "graphics/UIColor.h"

class UIView;

class CartoonPlayViewDelegate {
 public:
  virtual ~CartoonPlayViewDelegate() = default;

  // Show (YES) or hide the menus.
  virtual void showMenu(bool show) { (void)show; }
  virtual void setHidePageLabel(bool hidden) { (void)hidden; }
  // The roast-comment count label.
  virtual void setTCLabel(int count) { (void)count; }
  // The roast-comment controls, by the user's setting.
  virtual void showTCControlView(bool show) { (void)show; }
  virtual void setTCControlBtnEnable(bool enabled) { (void)enabled; }
  // Leave the reader (the quit alert's button sends it with no sender).
  virtual void myDirBtnPress(const std::shared_ptr<UIView>& sender) { (void)sender; }
  // Page count of the chapter.
  virtual void setSliderMaxPage(int count) { (void)count; }
  // The page on display, counted from 1.
  virtual void setCurrPage(int page) { (void)page; }
  virtual void setTitle(const std::string& title) { (void)title; }
  virtual void setParentChapId(const std::string& chapterId) { (void)chapterId; }
  // The end-of-chapter page is reached, moved in or out, closed, prepared.
  virtual void pageEnd() {}
  virtual void showEndView(bool show) { (void)show; }
  virtual void recommendViewBack() {}
  virtual void addEndRecommentView() {}
  // Autoplay stopped.
  virtual void revertPalyBtn() {}
  // Schedule the menus' auto-hide.
  virtual void performHideMenu() {}
  // Send the reading-progress report.
  virtual void sendRecentReadReq() {}
  // The reader view's background (the page's background colour).
  virtual void setBgColor(const UIColor::Ptr& color) { (void)color; }
  virtual void myShareBtnPress(const std::shared_ptr<UIView>& sender) { (void)sender; }
  virtual void myCommentBtnPress(const std::shared_ptr<UIView>& sender) { (void)sender; }
  // The first content is ready (or loading failed): the loading screen goes.
  virtual void disappearLoadingView() {}
  // Pages already available, drawn as the slider's cache track.
  virtual void downloadCachePage(unsigned int count) { (void)count; }
};
