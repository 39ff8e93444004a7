#pragma once
// What a request fetches, and the bounds that follow from it: the most bytes
// of decoded body it may hold, how long it may take in all, the slowest rate
// it may keep, and whether it is bulk (pictures, pages, files), which may
// never take every slot of the shared queue from the requests a screen waits
// on. No kind is unbounded: a reply of any size or pace ends.

#include <cstdint>

enum class HttpRequestKind {
  Data,          // a JSON or other data reply of the service (the default)
  Picture,       // covers, banners, avatars, thumbnails
  ChapterPage,   // a page picture of a chapter, shown by the reader
  WebPage,       // a page or style sheet of the web view
  PostPicture,   // a picture or GIF of a post, shown whole
  FileDownload,  // a chapter's files, written to disk
};

struct HttpKindBounds {
  // Decoded body bytes (what a gzip or deflate body decodes to).
  std::int64_t maxBodyBytes = 0;
  // Seconds from the first byte sent to the last received, redirects
  // included; 0 for none (then the rate below bounds it).
  double deadlineSeconds = 0;
  // Fewer bytes than minimumBytesPerSecond * rateWindowSeconds moved in any
  // window of rateWindowSeconds (the first one is the grace period) ends the
  // request; 0 for no minimum.
  double minimumBytesPerSecond = 0;
  double rateWindowSeconds = 0;
  bool bulk = false;

  static const HttpKindBounds& of(HttpRequestKind kind);
};
