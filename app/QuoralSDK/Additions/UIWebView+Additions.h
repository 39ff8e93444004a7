#pragma once
// Web-view helpers.

#include <string>

class UIWebView;

namespace UIWebViewAdditions {

inline constexpr char SelectionScript[] = "window.getSelection().toString()";

// The page's selected text, as the page's script answers it (the web view
// here runs no scripts, so "").
std::string selectionText(const UIWebView& webView);

}  // namespace UIWebViewAdditions
