#include "common/VipTicketNotice.h"

#include <algorithm>
#include <cctype>

#include "common/Utils.h"
#include "common/WebViewController.h"
#include "foundation/NSBundle.h"
#include "ui/UIAlertView.h"
#include "widgets/BottomStatusBar.h"

namespace VipTicketNotice {

static constexpr double kVipNoticeSeconds = 1.5;

void show(bool monthly, bool member, std::function<void(bool yes)> answered) {
  if (member) {
    BottomStatusBar::shared()->showError(NSLocalizedString(monthly ? "VipMonthVotePrompt" : "VipUrgeUpdataPrompt"),
                                         kVipNoticeSeconds);
    return;
  }
  BottomStatusBar::shared()->dismiss();
  auto alert = UIAlertView::create(NSLocalizedString("Tips"),
                                   NSLocalizedString(monthly ? "NonVipMonthVotePrompt" : "NonVipUrgeUpdataPrompt"), {},
                                   NSLocalizedString("NO"), {NSLocalizedString("YES")});
  alert->setClickedButtonBlock([answered = std::move(answered)](UIAlertView& shown, int index) {
    if (answered) answered(index != shown.cancelButtonIndex());
  });
  alert->show();
}

std::shared_ptr<WebViewController> membersPage(const std::string& address) {
  const std::string url = address.empty() ? std::string() : Utils::checkIsValidWebUrl(address);
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (url.empty() || (scheme != "http" && scheme != "https")) {
    BottomStatusBar::shared()->showError(NSLocalizedString("MessageError"), kVipNoticeSeconds);
    return nullptr;
  }
  auto browser = WebViewController::initWithTitle(NSLocalizedString("VipMember"));
  browser->openURL(url);
  return browser;
}

}  // namespace VipTicketNotice
