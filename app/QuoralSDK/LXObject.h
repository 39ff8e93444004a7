#pragma once
// The objects the tolerant containers hold: shared, mutable values (numbers,
// strings, arrays, dictionaries) referred to, never copied, by the
// containers. nullptr is the missing object. Two objects are equal when
// their values are equal.

#include <memory>

#include "foundation/Types.h"

using LXObject = std::shared_ptr<Json>;

inline LXObject lxObject(Json value) { return std::make_shared<Json>(std::move(value)); }
inline bool lxObjectsEqual(const LXObject& a, const LXObject& b) { return a == b || (a && b && *a == *b); }
