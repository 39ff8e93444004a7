#include "net/HttpRequestKind.h"

namespace {
constexpr std::int64_t kMiB = 1 << 20;
}  // namespace

// The limits sit well above the largest real reply of each kind (the
// service's lists and pages are tens of kilobytes, pictures and pages a few
// megabytes) and far below what would strain the client: a data reply's
// limit leaves room for replies many times the usual size, a picture's for a
// large photograph. A body stays within twice its limit in memory. A data
// reply is read on the main thread, and a screen reads it and builds its
// records there at up to about 0.3 s a megabyte for lists of thousands of
// small records: the limit, 1 MiB (some fifty times the largest real list
// page), keeps that work inside the quarter second the window may stand
// still.
const HttpKindBounds& HttpKindBounds::of(HttpRequestKind kind) {
  static const HttpKindBounds data{.maxBodyBytes = 1 * kMiB, .deadlineSeconds = 30};
  static const HttpKindBounds picture{.maxBodyBytes = 8 * kMiB,
                                      .deadlineSeconds = 60,
                                      .minimumBytesPerSecond = 2048,
                                      .rateWindowSeconds = 10,
                                      .bulk = true};
  // The page the reader waits on: not bulk, so covers never hold it back.
  static const HttpKindBounds chapterPage{
      .maxBodyBytes = 16 * kMiB, .minimumBytesPerSecond = 4096, .rateWindowSeconds = 15};
  static const HttpKindBounds webPage{.maxBodyBytes = 4 * kMiB, .deadlineSeconds = 60};
  static const HttpKindBounds postPicture{
      .maxBodyBytes = 20 * kMiB, .minimumBytesPerSecond = 4096, .rateWindowSeconds = 15, .bulk = true};
  // Files go to disk, so only a slow link bounds them, with a low rate.
  static const HttpKindBounds fileDownload{
      .maxBodyBytes = 32 * kMiB, .minimumBytesPerSecond = 1024, .rateWindowSeconds = 30, .bulk = true};
  switch (kind) {
    case HttpRequestKind::Picture: return picture;
    case HttpRequestKind::ChapterPage: return chapterPage;
    case HttpRequestKind::WebPage: return webPage;
    case HttpRequestKind::PostPicture: return postPicture;
    case HttpRequestKind::FileDownload: return fileDownload;
    case HttpRequestKind::Data: break;
  }
  return data;
}
