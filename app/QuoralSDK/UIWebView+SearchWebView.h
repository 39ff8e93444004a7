#pragma once
// Search-and-highlight in a web page, through the bundle's script
// "SearchWebView.js" (it defines MyApp_HighlightAllOccurencesOfString,
// MyApp_RemoveAllHighlights and the count MyApp_SearchResultCount). The
// search text reaches the page as an escaped script string literal, so
// quotes, backslashes and line breaks in it are searched for as text.

#include <string>

class UIWebView;

namespace UIWebViewSearchWebView {

// `text` as the inside of a single-quoted script string.
std::string scriptStringLiteral(const std::string& text);
// "MyApp_HighlightAllOccurencesOfString('<escaped text>');"
std::string highlightScript(const std::string& text);
inline constexpr char CountScript[] = "MyApp_SearchResultCount;";
inline constexpr char RemoveScript[] = "MyApp_RemoveAllHighlights()";

// Loads the script into the page, highlights every occurrence and answers
// their number (0 when the page's scripts answer nothing).
int highlightAllOccurencesOfString(UIWebView& webView, const std::string& text);
void removeAllHighlights(UIWebView& webView);

}  // namespace UIWebViewSearchWebView
