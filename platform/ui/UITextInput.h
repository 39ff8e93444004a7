#pragma once
// Text input: the traits of a text field or view, the key-input interface the
// keyboard types into, and the keyboard model.
//
// The keyboard is a fixed panel: 216 points high in portrait and 162 in
// landscape, sliding in from the bottom edge of the screen in 0.25 s with the
// ease-in-out curve. Showing posts "UIKeyboardWillShowNotification" at once
// and "UIKeyboardDidShowNotification" when the slide ends (hiding likewise),
// with user info holding the begin and end frames in screen coordinates
// ({"x","y","width","height"}), the duration and the curve. Moving the first
// responder from one text input to another keeps the keyboard up.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Types.h"
#include "graphics/Geometry.h"
#include "ui/UIOrientation.h"

inline constexpr char UIKeyboardWillShowNotification[] = "UIKeyboardWillShowNotification";
inline constexpr char UIKeyboardDidShowNotification[] = "UIKeyboardDidShowNotification";
inline constexpr char UIKeyboardWillHideNotification[] = "UIKeyboardWillHideNotification";
inline constexpr char UIKeyboardDidHideNotification[] = "UIKeyboardDidHideNotification";
inline constexpr char UIKeyboardFrameBeginUserInfoKey[] = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr char UIKeyboardFrameEndUserInfoKey[] = "UIKeyboardFrameEndUserInfoKey";
inline constexpr char UIKeyboardAnimationDurationUserInfoKey[] = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr char UIKeyboardAnimationCurveUserInfoKey[] = "UIKeyboardAnimationCurveUserInfoKey";

enum UIKeyboardType : int {
  UIKeyboardTypeDefault = 0,
  UIKeyboardTypeASCIICapable = 1,
  UIKeyboardTypeNumbersAndPunctuation = 2,
  UIKeyboardTypeURL = 3,
  UIKeyboardTypeNumberPad = 4,
  UIKeyboardTypePhonePad = 5,
  UIKeyboardTypeNamePhonePad = 6,
  UIKeyboardTypeEmailAddress = 7,
  UIKeyboardTypeDecimalPad = 8,
  UIKeyboardTypeTwitter = 9,
};

enum UIReturnKeyType : int {
  UIReturnKeyDefault = 0,
  UIReturnKeyGo = 1,
  UIReturnKeyGoogle = 2,
  UIReturnKeyJoin = 3,
  UIReturnKeyNext = 4,
  UIReturnKeyRoute = 5,
  UIReturnKeySearch = 6,
  UIReturnKeySend = 7,
  UIReturnKeyYahoo = 8,
  UIReturnKeyDone = 9,
  UIReturnKeyEmergencyCall = 10,
};

// A range of UTF-16 code units.
struct UITextRange16 {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const UITextRange16&) const = default;
};

// What the keyboard types into (the first responder, when it is one).
class UIKeyInput {
 public:
  virtual ~UIKeyInput() = default;
  virtual bool hasText() const = 0;
  // Typed text; "\n" is the return key.
  virtual void insertText(const std::string& text) = 0;
  virtual void deleteBackward() = 0;
};

class UIKeyboard {
 public:
  static constexpr double kPortraitHeight = 216;
  static constexpr double kLandscapeHeight = 162;
  static constexpr double kAnimationDuration = 0.25;

  static UIKeyboard& shared();

  bool isVisible() const { return visible_; }
  // The frame on screen (also while sliding in); zero when hidden.
  CGRect frame() const;
  // Frames for the current interface orientation.
  static CGRect shownFrame();
  static CGRect hiddenFrame();
  static double heightForOrientation(UIInterfaceOrientation orientation);

  void show();
  void hide();
  // Text inputs call these around a first-responder hand-over so the
  // keyboard stays up.
  void beginHandOver() { ++handOver_; }
  void endHandOver();

  // Types into the key window's first responder; false when it takes no text.
  bool typeText(const std::string& text);
  bool pressReturn() { return typeText("\n"); }
  bool pressDelete();

  // Reads a frame back from a notification's user info.
  static std::optional<CGRect> frameFromUserInfo(const Json& userInfo, const char* key);
  // Hidden, no pending notifications (tests).
  void reset();

 private:
  UIKeyboard() = default;
  void post(const char* name, CGRect begin, CGRect end);
  std::shared_ptr<UIKeyInput> currentInput() const;

  bool visible_ = false;
  int handOver_ = 0;
  bool hideRequestedDuringHandOver_ = false;
  unsigned generation_ = 0;
};
