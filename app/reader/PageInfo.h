#pragma once
// The page and frame records made from a chapter description. The page
// view's page list owns them; nothing changes them after parsing except a
// page's draw state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/Geometry.h"
#include "graphics/UIColor.h"

// One frame (panel) of a page.
struct FrameInfo {
  std::int32_t index = 0;  // position in the page, from 0
  CGRect rect = CGRectZero;  // in points of the phone-size page image
  UIColor::Ptr background;   // around the frame while it is shown
};

// How a page is drawn now.
enum PageDrawState : std::int32_t {
  PageDrawStateWhole = 0,   // fitted whole
  PageDrawStateSteps = 1,   // a tall page scrolled through the window
  PageDrawStateFrames = 2,  // one frame at a time
};

// One page of the chapter.
struct PageInfo {
  std::int32_t index = 0;  // position in the chapter, from 0
  std::int32_t frameCount = 0;
  std::int32_t drawState = PageDrawStateWhole;
  float mobileImgWidth = 0;
  float mobileImgHeight = 0;
  UIColor::Ptr background;  // around the page
  // Online: "mobileImgUrl" when it was a string; imported: the file path.
  std::optional<std::string> imageUrl;
  std::string fileName;
  std::int32_t style = 0;
  std::int32_t imageId = 0;
  float imgWidth = 0;
  float imgHeight = 0;
  std::vector<FrameInfo> frames;
};
