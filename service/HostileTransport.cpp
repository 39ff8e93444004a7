/*
 * Builds a small gzip body that unpacks to a huge run of zeros, and sends bodies one byte at a
 * time through a content provider. The gzip body is assembled once from a repeated compressed
 * piece and then shared by all replies that use it. Trickles poll a stop flag held here by
 * address, which addRoutes registers before it adds the routes; until then a trickle ends only
 * when it is complete or the client goes.
 */
#include "HostileTransport.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Points at the service's own flag and is null until watchStopping is called. The flag must
// outlive the trickles, which read through this pointer.
std::atomic<const std::atomic<bool>*> stoppingFlag{nullptr};

bool serviceStopping() {
  const auto* flag = stoppingFlag.load();
  return flag && flag->load();
}

// One mebibyte of zeros compressed once, ending on a byte boundary with no
// reference to what came before (a full flush), so that the piece can be
// repeated to make a stream of any number of mebibytes without compressing
// them all.
std::string buildGzipOfZeros(std::size_t mebibytes) {
  constexpr std::size_t kPiece = 1u << 20;
  const std::string zeros(kPiece, '\0');
  z_stream stream{};
  // Negative window bits give a raw deflate stream, without header or trailer, because the gzip
  // ones are added by hand below.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string piece(deflateBound(&stream, kPiece) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  stream.avail_in = static_cast<uInt>(kPiece);
  stream.next_out = reinterpret_cast<Bytef*>(piece.data());
  stream.avail_out = static_cast<uInt>(piece.size());
  deflate(&stream, Z_FULL_FLUSH);
  piece.resize(stream.total_out);
  std::string last(64, '\0');  // the final, empty block
  stream.next_out = reinterpret_cast<Bytef*>(last.data());
  stream.avail_out = static_cast<uInt>(last.size());
  deflate(&stream, Z_FINISH);
  // total_out runs on over both deflate calls, so the piece's length is taken off to get that of
  // the final block.
  last.resize(stream.total_out - piece.size());
  deflateEnd(&stream);

  const uLong pieceCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(kPiece));
  uLong crc = crc32(0L, Z_NULL, 0);
  // Extends the checksum by one piece at a time from the piece's own CRC and length, without
  // reading the zeros again.
  for (std::size_t i = 0; i < mebibytes; ++i) crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(kPiece));
  // The gzip trailer holds the decoded length modulo 2^32: 1024 pieces give 0x40000000, and 4096
  // would give 0.
  const std::uint32_t size = static_cast<std::uint32_t>((mebibytes * kPiece) & 0xFFFFFFFFu);

  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
  out.reserve(out.size() + piece.size() * mebibytes + last.size() + 8);
  for (std::size_t i = 0; i < mebibytes; ++i) out += piece;
  out += last;
  // The trailer is the CRC and then the length, each low byte first, so 0x40000000 goes out as 00
  // 00 00 40.
  for (std::uint32_t word : {static_cast<std::uint32_t>(crc), size}) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((word >> shift) & 0xFF));
  }
  return out;
}

// Byte i of a trickled test body.
char trickleByte(std::size_t i) { return static_cast<char>('a' + i % 26); }

}  // namespace

namespace HostileTransport {

const std::string& gzipBomb() {
  static const std::string bomb = buildGzipOfZeros(kBombDecodedBytes >> 20);
  return bomb;
}

void sendGzipBomb(httplib::Response& res, const std::string& contentType) {
  res.set_content(gzipBomb(), contentType);
  res.set_header("Content-Encoding", "gzip");
}

void sendTrickle(httplib::Response& res, std::string body, const std::string& contentType, double bytesPerSecond) {
  const auto shared = std::make_shared<const std::string>(std::move(body));
  // The pause between bytes: 2 bytes a second gives half a second. The floor of 0.01 avoids a
  // division by zero and limits the pause to 100 seconds.
  const auto pause = std::chrono::duration<double>(1.0 / std::max(bytesPerSecond, 0.01));
  res.body.clear();
  res.headers.erase("Content-Type");  // the provider sets its own
  res.set_content_provider(shared->size(), contentType,
                           [shared, pause](size_t offset, size_t, httplib::DataSink& sink) {
                             // Taken before the write, so that time spent writing counts towards
                             // the pause.
                             const auto next = std::chrono::steady_clock::now() + pause;
                             if (!sink.write(shared->data() + offset, 1)) return false;
                             while (std::chrono::steady_clock::now() < next) {
                               // Returning false breaks off the reply. Checking between short
                               // sleeps lets a long pause end soon after a stop or a disconnect.
                               if (serviceStopping() || !sink.is_writable()) return false;
                               std::this_thread::sleep_for(std::chrono::milliseconds(20));
                             }
                             return true;
                           });
}

void watchStopping(const std::atomic<bool>& stopping) { stoppingFlag = &stopping; }

void addRoutes(RecordingServer& server, ServiceContext& context) {
  watchStopping(context.stopping);
  server.Get("/test/bomb", [](const httplib::Request& req, httplib::Response& res) {
    sendGzipBomb(res, req.has_param("type") ? req.get_param_value("type") : "image/jpeg");
  });
  server.Get("/test/trickle", [](const httplib::Request& req, httplib::Response& res) {
    const std::size_t bytes = req.has_param("bytes") ? std::stoul(req.get_param_value("bytes")) : 1000;
    const double rate = req.has_param("rate") ? std::stod(req.get_param_value("rate")) : 1.0;
    std::string body(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) body[i] = trickleByte(i);
    sendTrickle(res, std::move(body), req.has_param("type") ? req.get_param_value("type") : "image/jpeg", rate);
  });
}

}  // namespace HostileTransport
