#pragma once
// One roast comment: a short remark pinned to a point of a page image. The
// point is kept as fractions of the page image's size, measured from its
// top-left corner; fractions outside 0..1 lie off the image.
//
// A plain record. The page view's list, the bubbles that show it and the
// posting share one instance, so it lives in a shared_ptr and is found
// again by identity.

#include <memory>
#include <string>

struct TCItem {
  using Ptr = std::shared_ptr<TCItem>;

  std::string textStr;   // the remark as plain text
  bool isFriend = false; // written by a friend of the logged-in user
  bool isMyTC = false;   // written by the logged-in user
  std::string itmeId;    // the comment's id at the comic service
  std::string userId;    // the author's account id
  std::string imgId;     // the page image it belongs to
  float xPercent = 0;    // arrow point, fraction of the image's width
  float yPercent = 0;    // arrow point, fraction of the image's height
};
