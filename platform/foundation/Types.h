#pragma once
// Value types shared by every module: JSON values and raw bytes.

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

// Dictionaries, arrays and numbers from JSON, user info of notifications and
// every other property-list-like value. Keys keep their insertion order.
using Json = nlohmann::ordered_json;

// Raw bytes (file contents, HTTP bodies, images).
using Data = std::vector<std::uint8_t>;
