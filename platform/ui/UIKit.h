#pragma once
// The UI model's interaction, input and search parts in one include:
// controllers, navigation, touches, gestures, alerts, text input (fields,
// text views, the edit menu), pickers, search bars and layout files.

#include "ui/LayoutLoader.h"
#include "ui/UIActionSheet.h"
#include "ui/UIAlertView.h"
#include "ui/UIEvent.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UILongPressGestureRecognizer.h"
#include "ui/UIMenuBarView.h"
#include "ui/UIMenuController.h"
#include "ui/UINavigationController.h"
#include "ui/UIPanGestureRecognizer.h"
#include "ui/UIPasteboard.h"
#include "ui/UIPickerView.h"
#include "ui/UIPinchGestureRecognizer.h"
#include "ui/UISearchBar.h"
#include "ui/UISearchDisplayController.h"
#include "ui/UISwipeGestureRecognizer.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"
#include "ui/UITextInput.h"
#include "ui/UITextView.h"
#include "ui/UITouch.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"
