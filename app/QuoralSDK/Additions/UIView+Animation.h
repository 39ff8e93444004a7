#pragma once
// The program's canned layer animations, each in one explicit animation
// transaction, at constant speed (no timing function).

#include <functional>

#include "graphics/Geometry.h"

class UIView;

namespace UIViewAnimation {

using Block = std::function<void()>;

inline constexpr char PopupKey[] = "popup";
inline constexpr char DropDownKey[] = "dropdown";
inline constexpr char StretchUpKey[] = "stretchUp";
inline constexpr char SwitchPanelKey[] = "switchpanel";

// Nothing when hidden; else a black shadow and a 0.2 s fade-and-bounce in.
void popup(UIView& view);
// Hangs the view below `rect` (its superview's coordinates): fades in and
// drops with a tenth-of-its-height overshoot in 0.3 s.
void dropDownAtRect(UIView& view, CGRect rect);
// The reverse: fades out and rises into `rect` in 0.3 s, then leaves its
// superview.
void stretchUpAtRect(UIView& view, CGRect rect);
// Slides the view's centre from `from` to `to` in 0.6 s (shrink to 0.94 in
// 0.15 s, move in 0.3 s, grow back in 0.15 s). The main window takes no
// touches meanwhile; at the end the centre is `to`, touches come back and
// the block runs.
void shrinkMoveBlowupViewFromPoint(UIView& view, CGPoint from, CGPoint to, Block completion);
// Fades in from 0.3 and grows from 0.9 in 0.8 s.
void appearWithCompletionBlock(UIView& view, Block completion);
// Fades out and grows to 1.2 in 0.6 s, and stays so (its owner removes it).
void disappearWithCompletionBlock(UIView& view, Block completion);

}  // namespace UIViewAnimation
