#include "common/WriterParts.h"

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "common/ThemeManager.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/TextEncoding.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UITextInput.h"

namespace WriterParts {

std::size_t textLength(std::string_view text) { return TextEncoding::utf16Length(text); }

bool isBlank(std::string_view text) { return NSStringAdditions::stringByTrimmingWhitespaceAndNewlines(text).empty(); }

bool isSendable(std::string_view text, std::size_t limit) { return !isBlank(text) && textLength(text) <= limit; }

std::optional<KeyboardMove> keyboardMove(const NSNotification& notification) {
  if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiomPhone) return std::nullopt;
  const Json& info = notification.userInfo;
  KeyboardMove move;
  move.end = UIKeyboard::frameFromUserInfo(info, UIKeyboardFrameEndUserInfoKey);
  move.duration = UIKeyboard::kAnimationDuration;
  if (!info.is_object()) return move;
  if (auto it = info.find(UIKeyboardAnimationDurationUserInfoKey); it != info.end() && it->is_number())
    move.duration = it->get<double>();
  if (auto it = info.find(UIKeyboardAnimationCurveUserInfoKey); it != info.end() && it->is_number())
    move.curveOptions = static_cast<unsigned>(it->get<int>()) << 16;
  return move;
}

void setButtonImages(const std::shared_ptr<UIButton>& cancel, const std::shared_ptr<UIButton>& send,
                     std::initializer_list<std::shared_ptr<UIButton>> checkBoxes) {
  auto& theme = ThemeManager::sharedInstance();
  if (cancel) cancel->setImage(theme.imageNamed("share_cacel"), UIControlStateNormal);
  if (send) send->setImage(theme.imageNamed("share_ok"), UIControlStateNormal);
  for (const auto& box : checkBoxes) {
    if (!box) continue;
    box->setImage(theme.imageNamed("comment_write_unchecked"), UIControlStateNormal);
    box->setImage(theme.imageNamed("comment_write_checked"), UIControlStateSelected);
  }
}

}  // namespace WriterParts
