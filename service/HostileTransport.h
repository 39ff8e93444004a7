#pragma once
// Replies that strain the transport rather than the content, for tests of
// the client's bounds: a gzip body that decodes to a gigabyte of zeros
// (about a megabyte on the wire, made once and kept), and a body that
// trickles out a few bytes a second. Both serve JSON paths through the reply
// rewrite and pictures through their own test routes:
//
//   /test/bomb[?type=T]                 gzip of 1 GiB of zeros, as type T (image/jpeg)
//   /test/trickle?bytes=N[&rate=R][&type=T]   N bytes at R bytes a second (1)

#include <httplib.h>

#include <atomic>
#include <string>

#include "RecordingServer.h"
#include "ServiceContext.h"

namespace HostileTransport {

// Bytes that the bomb decodes to.
inline constexpr std::size_t kBombDecodedBytes = std::size_t{1} << 30;

// The bomb: a gzip stream of kBombDecodedBytes zeros, built on first use.
const std::string& gzipBomb();
// Answers the bomb as `contentType` with Content-Encoding: gzip. The type
// must be one the server does not compress again (JSON goes out as
// "application/json; charset=utf-8").
void sendGzipBomb(httplib::Response& res, const std::string& contentType);
// Answers `body` (with its length announced) at `bytesPerSecond`, until it
// is out, the client goes or the service stops.
void sendTrickle(httplib::Response& res, std::string body, const std::string& contentType, double bytesPerSecond);

// The flag that ends trickles when the service stops.
void watchStopping(const std::atomic<bool>& stopping);
void addRoutes(RecordingServer& server, ServiceContext& context);

}  // namespace HostileTransport
