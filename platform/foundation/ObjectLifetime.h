#pragma once
// Ends of objects, for side tables that keep something on an object's
// behalf (a tag, an associated object) and hold the object itself only
// weakly. The platform's root classes (views, view controllers, gesture
// recognizers) report here from their destructors; by then every weak
// reference to the ending object has expired, so a table that drops its
// entries with expired owners releases what it kept for that object at
// once, instead of at its next use.

namespace ObjectLifetime {

// Run on the ending object's thread after such an object has ended. The
// function must not let the table's lock be held while it releases entries
// (a released entry may itself be such an object). Registering the same
// function twice keeps one. False when the (small, fixed) list is full.
using EndObserver = void (*)();
bool addEndObserver(EndObserver observer);

// Called by the destructors of the platform's root classes.
void objectDidEnd();

}  // namespace ObjectLifetime
