/*
 * Evaluates a fixed script in a web view and returns its answer unchanged.
 */
#include "QuoralSDK/Additions/UIWebView+Additions.h"

#include "ui/UIWebView.h"

namespace UIWebViewAdditions {

std::string selectionText(const UIWebView& webView) { return webView.stringByEvaluatingJavaScriptFromString(SelectionScript); }

}  // namespace UIWebViewAdditions
