#pragma once
// The sample account the demo signs in with and writes as.

inline constexpr char kDemoUid[] = "2001000001";
inline constexpr char kDemoName[] = "KoluReader";
