#pragma once
// Where a store item leads, by its click type (the integer value of
// `clickType`, 0 when absent). Every valid type sends its analytics event
// first, then acts:
//   1 custom column page, 2 comic detail page, 3 detail page with the
//   reader on it, 4 in-app browser, 5 external browser (the login query
//   only on the service's own web pages), 6 to 9 a channel, 10 to 13 a
//   store column. Other values show "ClickTypeError".
// An empty id or URL that the type needs shows "MessageError" instead of
// acting; so does an address of 4 or 5 whose scheme is not http or https,
// which is never opened. Notices use the bottom status bar's error state
// for 1.5 s. Screens are presented modally, each in a new navigation
// controller, on the application delegate's root navigation controller.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Types.h"

class PageData;
class CartoonViewCtlDelegate;

class StoreItemDispatch {
 public:
  struct Options {
    // The reader's "bookName" is the item's `comic_name` (the custom
    // column page) rather than its `bookName`.
    bool bookNameFromComicName = false;
    // Hears when a reader opened from here is left.
    std::weak_ptr<CartoonViewCtlDelegate> readerDelegate;
  };

  static void itemEventByPos(const PageData& item, const Options& options);
  // The seven reading properties of click type 3.
  static Json readerProps(const PageData& item, bool bookNameFromComicName);
  // The analytics event of a click type; nullopt for an invalid one.
  static std::optional<std::string> eventOfClickType(int clickType);
};
