/*
 * Keeps at most one HUD of its own on screen. Both show calls go through present(), which drops
 * the held HUD before making another; stop() hides it but keeps the pointer, so current() may
 * return a HUD that is no longer visible.
 */
#include "BusyHUD.h"

#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace {
ProgressHUD::Ptr& held() {
  static auto* hud = new ProgressHUD::Ptr();
  return *hud;
}
}  // namespace

UIView::Ptr BusyHUD::mainWindow() {
  auto app = UIApplication::sharedApplication();
  if (auto key = app->keyWindow()) return key;
  auto windows = app->windows();
  return windows.empty() ? nullptr : windows.front();
}

namespace {
ProgressHUD::Ptr present(const UIView::Ptr& view, const std::string& title, const UIView::Ptr& indicator) {
  if (auto& old = held()) {
    // The delegate is cleared first so that the replaced HUD cannot report to it. Removal is
    // immediate, without a fade.
    old->setDelegate({});
    old->removeFromSuperview();
    old.reset();
  }
  UIView::Ptr host = view ? view : BusyHUD::mainWindow();
  if (!host) return nullptr;
  auto hud = ProgressHUD::create(host);
  // isShown() relies on this: a hidden HUD is still held, and only its missing superview tells.
  hud->setRemoveFromSuperViewOnHide(true);
  host->addSubview(hud);
  host->bringSubviewToFront(hud);
  if (!title.empty()) hud->setLabelText(title);
  if (indicator) {
    hud->setCustomView(indicator);
    hud->setMode(ProgressHUDModeCustomView);
  }
  hud->show(true);
  held() = hud;
  return hud;
}
}  // namespace

ProgressHUD::Ptr BusyHUD::show(const UIView::Ptr& view, const std::string& title) {
  return present(view, title, nullptr);
}

void BusyHUD::stop() {
  if (auto& hud = held()) {
    hud->setDelegate({});
    hud->hide(true);
  }
}

ProgressHUD::Ptr BusyHUD::showAutoHide(const std::string& title, const UIView::Ptr& indicator, double seconds) {
  auto hud = present(nullptr, title, indicator);
  if (!hud) return nullptr;
  // Without a window there is no HUD to hide and the caller gets null.
  hud->hide(true, seconds);
  return hud;
}

bool BusyHUD::isShown() {
  auto& hud = held();
  return hud && hud->superview() != nullptr;
}

ProgressHUD::Ptr BusyHUD::current() { return held(); }
