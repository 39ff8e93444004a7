#pragma once
// Plain text from the HTML fragments the comic service sends in titles,
// names, summaries and comments, and a few related conversions.

#include <string>
#include <string_view>

namespace NSStringHTML {

// Drops everything before "<body" (any case) when present; removes tags and
// comments; a closing tag of a block element stands for one blank (inline
// ones, a b i q span em strong cite abbr acronym label, for none); whitespace
// runs become one blank, none at the start or the end; character references
// are decoded. A "<" that starts no tag, comment or closing tag (as in
// "1<2") stays as text.
std::string stringByConvertingHTMLToPlainText(std::string_view html);
std::string stringByDecodingHTMLEntities(std::string_view text);
std::string stringByEncodingHTMLEntities(std::string_view text);
// Each line break as "<br />"; CR LF counts as one break.
std::string stringWithNewLinesAsBRs(std::string_view text);
// Whitespace runs collapsed to one blank, none at either end.
std::string stringByRemovingNewLinesAndWhitespace(std::string_view text);
// Tags removed: a, span, strong and em without trace, any other tag as a
// blank; then whitespace collapsed.
std::string stringByStrippingTags(std::string_view text);

}  // namespace NSStringHTML
