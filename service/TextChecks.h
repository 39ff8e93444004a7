#pragma once
// Checks on text taken from a request's path or form.

#include <string>

// True for 1 to 8 decimal digits and nothing else (fits an int).
bool isNumber(const std::string& text);
