#pragma once
// The format-string parser behind NSPredicate::predicateWithFormat (grammar
// in NSPredicate.h).

#include <string_view>
#include <vector>

#include "store/NSPredicate.h"

NSPredicate parsePredicateFormat(std::string_view format, const std::vector<PredicateArgument>& arguments);
