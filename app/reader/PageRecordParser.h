#pragma once
// Turns a chapter description (the JSON document served at the chapter's
// description URL and stored as "info.bin") into page and frame records.
//
// Values go through the typed getters (missing or null keys give their
// defaults; numbers and numeric texts are taken leniently). The pages taken
// are the first min("header.pageNum", entries of "page"), the frames of a
// page the first min("frameNum", entries of "frame"), both compared as
// unsigned 32-bit (ChapterDescription::consideredCount), so a negative count
// takes the whole list.
//
// Pure functions: safe on any thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/Types.h"
#include "reader/PageInfo.h"

struct ParsedChapterDescription {
  bool isJson = false;                 // the bytes were a JSON document
  std::int32_t declaredPageCount = 0;  // "header.pageNum"
  std::int32_t displayStyle = 0;       // "header.editorCfg.disPlayStyle"
  std::vector<PageInfo> pages;
};

class PageRecordParser {
 public:
  static ParsedChapterDescription parse(const Data& bytes);
  static ParsedChapterDescription parse(const Json& description);

  // "r,g,b" whole numbers, each used unchanged on the 0-to-1 scale (so any
  // part of 1 or more is full intensity), opacity 1; a missing part is 0.
  static UIColor::Ptr colorFromText(std::string_view text);
  // "x,y,width,height" decimal numbers; a missing part is 0.
  static CGRect rectFromText(std::string_view text);
};
