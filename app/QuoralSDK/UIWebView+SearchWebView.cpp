/*
 * Searches a web page by evaluating scripts in it. A search first loads the bundled script, then
 * calls its highlight function with the escaped text, and last reads the count; the later steps
 * need the definitions from the first. Removing highlights evaluates its call alone, so it relies
 * on an earlier search having loaded the script into the page.
 */
#include "QuoralSDK/UIWebView+SearchWebView.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "foundation/NSBundle.h"
#include "ui/UIWebView.h"

namespace UIWebViewSearchWebView {
namespace {

// A missing resource or a file that cannot be opened gives an empty script, not an error.
std::string bundleScript() {
  auto path = NSBundle::mainBundle().pathForResource("SearchWebView", "js");
  if (!path) return "";
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string scriptStringLiteral(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the c < 0x20 test
    // below, so they would be escaped as control characters.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
          out += escaped;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // U+2028 and U+2029 end a line inside a script string too.
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // Skips the last two bytes of the three-byte sequence; the loop's own step passes the
          // first.
          i += 2;
        } else if (c == '<' && text.compare(i, 2, "</") == 0) {
          out += "<\\/";  // never closes a script element around it
          ++i;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string highlightScript(const std::string& text) {
  return "MyApp_HighlightAllOccurencesOfString('" + scriptStringLiteral(text) + "');";
}

int highlightAllOccurencesOfString(UIWebView& webView, const std::string& text) {
  webView.stringByEvaluatingJavaScriptFromString(bundleScript());
  webView.stringByEvaluatingJavaScriptFromString(highlightScript(text));
  const std::string count = webView.stringByEvaluatingJavaScriptFromString(CountScript);
  // std::stoi throws on text that is no number and on one too large for an int; both count as 0.
  try {
    return count.empty() ? 0 : std::stoi(count);
  } catch (...) {
    return 0;
  }
}

void removeAllHighlights(UIWebView& webView) { webView.stringByEvaluatingJavaScriptFromString(RemoveScript); }

}  // namespace UIWebViewSearchWebView
