#pragma once
// Ends of objects, for side tables that keep something on an object's
// behalf (a tag, an associated object) and hold the object itself only
// weakly. The platform's root classes (views, view controllers, gesture
// recognizers, layers) report here from their destructors, with their own
// address as the root class; by then every weak reference to the ending
// object has expired, so a table that drops its entry for that address (or
// its entries with expired owners) releases what it kept for that object at
// once, instead of at its next use.

namespace ObjectLifetime {

// Run on the ending object's thread after such an object has ended. The
// function must not let the table's lock be held while it releases entries
// (a released entry may itself be such an object). Registering the same
// function twice keeps one. False when the (small, fixed) list is full.
using EndObserver = void (*)();
bool addEndObserver(EndObserver observer);
// The same, told which object ended: its address as its root class (`this`
// in that class's destructor), so a table keyed by address finds its entry
// without looking through the others.
using ObjectEndObserver = void (*)(const void* object);
bool addObjectEndObserver(ObjectEndObserver observer);

// Called by the destructors of the platform's root classes with `this`.
void objectDidEnd(const void* object);

}  // namespace ObjectLifetime
