#pragma once
// Texts the platform's own controls show (bar button system items, the
// search bar's Cancel button, a table row's delete confirmation) in the
// application's language: each is looked up in the bundle's Localizable
// table under "UIKit.<English word>" ("UIKit.Cancel" = "取消"); a bundle
// without the key gets the English word.

#include <string>

namespace UISystemText {
// The bundle's text for `english` ("Done", "Cancel", "Delete"...).
std::string localized(const std::string& english);
}  // namespace UISystemText
