#pragma once
// What the writing panels share: the rule for a text that may be sent (not
// blank, and no longer than the panel's limit in the UTF-16 units their
// counters show), what a keyboard notice tells a view that rides the
// keyboard, and the themed images of the cancel and send buttons and of the
// option check boxes. Limits, counters, words and what a send does stay
// with each panel.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#include "graphics/Geometry.h"

struct NSNotification;
class UIButton;

namespace WriterParts {

// The length the counters show: UTF-16 units.
std::size_t textLength(std::string_view text);
// Empty, or nothing but white space and line breaks (Unicode's included:
// the ideographic space, the no-break space, the line separators).
bool isBlank(std::string_view text);
// Not blank and at most `limit` units long; the untrimmed text counts.
bool isSendable(std::string_view text, std::size_t limit);

// What a keyboard will-show or will-hide notice tells a view riding it.
struct KeyboardMove {
  std::optional<CGRect> end;  // the keyboard's frame when the move ends
  double duration = 0;        // the keyboard's slide, in seconds
  unsigned curveOptions = 0;  // its curve, as view animation options
};
// Null off the phone: there the panels stay where they are.
std::optional<KeyboardMove> keyboardMove(const NSNotification& notification);

// "share_cacel" on the cancel button, "share_ok" on the send button, and on
// each check box "comment_write_unchecked" (normal) and
// "comment_write_checked" (selected), from the current theme. Null buttons
// are passed over.
void setButtonImages(const std::shared_ptr<UIButton>& cancel, const std::shared_ptr<UIButton>& send,
                     std::initializer_list<std::shared_ptr<UIButton>> checkBoxes);

}  // namespace WriterParts
