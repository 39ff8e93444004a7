#pragma once
// What the pages that send monthly and urge-update tickets show when the
// service refuses one for lack of VIP membership (ticket reply code -6),
// and the members' page the refusal offers. Whether the reply names the user
// a member is each page's own reading of it.

#include <functional>
#include <memory>
#include <string>

class WebViewController;

namespace VipTicketNotice {

// A member sees the status bar error "VipMonthVotePrompt" (monthly) or
// "VipUrgeUpdataPrompt" for 1.5 s. Anyone else sees the status bar
// dismissed and an alert titled "Tips" with "NonVipMonthVotePrompt" or
// "NonVipUrgeUpdataPrompt", buttons "NO" (cancel) and "YES" (texts
// localized); `answered` runs with true for YES and false for NO.
void show(bool monthly, bool member, std::function<void(bool yes)> answered);

// The members' page for a YES: the browser titled "VipMember" opening
// `address` made valid (Utils::checkIsValidWebUrl). The browser opens only
// web pages: for an empty address or one whose scheme is not http or https,
// the status bar shows the error "MessageError" for 1.5 s and the answer is
// nullptr.
std::shared_ptr<WebViewController> membersPage(const std::string& address);

}  // namespace VipTicketNotice
