#pragma once
// The column page request: GET
// "http://<API host>/qz/men/<category id>/<page size>/<offset>/<uid>/<device mark>/appiphone"
// with the common headers. The uid is the logged-in user's id, "0" when
// logged out. Category id, uid and device mark come from outside, so each
// is percent-escaped as one path segment ("." included): a "/", "?" or
// ".." in them can never change which resource is asked for.

#include <memory>
#include <string>

class HttpRequest;

// Page sizes: a column page asks for 10 items while its tiles are
// landscape (image type 1) and 12 otherwise; a custom column page for 10.
inline constexpr int ColumnPageSizeLandscape = 10;
inline constexpr int ColumnPageSizePortrait = 12;

class ColumnPageRequest {
 public:
  static std::string urlWithCateId(const std::string& cateId, int pageSize, int offset);
  // The request, dressed and not started.
  static std::shared_ptr<HttpRequest> requestWithCateId(const std::string& cateId, int pageSize, int offset);
  // The page size of a column page whose current content has this image type.
  static int pageSizeForImageType(int imageType) {
    return imageType == 1 ? ColumnPageSizeLandscape : ColumnPageSizePortrait;
  }
};
