// /test/picture.png?w=W&h=H: a PNG of W x H pixels (1 to 32767 each) that
// is tiny on the wire: one bit of grey a pixel in wide bands, which deflate
// folds to a few kilobytes even at 8192 x 8192. Each size is made once and
// kept. Pictures that cost far more to decode than to send.

#include <zlib.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "Routes.h"

namespace {

void putBigEndian32(std::string& out, uLong value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void putPngChunk(std::string& out, const char* type, const std::string& body) {
  putBigEndian32(out, body.size());
  const std::string typed = std::string(type, 4) + body;
  out += typed;
  putBigEndian32(out, crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
}

// The rows deflated one at a time, so even the largest size never holds
// its raw rows whole.
std::string deflatedBandRows(int width, int height) {
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) return {};
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::string row(rowBytes + 1, '\0');  // filter byte "none", then the bits
  std::string out;
  char buffer[16384];
  for (int y = 0; y <= height; ++y) {
    const bool last = y == height;
    if (!last) std::fill(row.begin() + 1, row.end(), (y / 512) % 2 ? '\xFF' : '\x00');
    stream.next_in = last ? nullptr : reinterpret_cast<Bytef*>(row.data());
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int rc = Z_OK;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      rc = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  deflateEnd(&stream);
  return out;
}

std::string makeBandPng(int width, int height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBigEndian32(header, static_cast<uLong>(width));
  putBigEndian32(header, static_cast<uLong>(height));
  header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter set, not interlaced
  putPngChunk(png, "IHDR", header);
  putPngChunk(png, "IDAT", deflatedBandRows(width, height));
  putPngChunk(png, "IEND", std::string());
  return png;
}

const std::string& bandPng(int width, int height) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::string> made;
  std::lock_guard lock(mutex);
  auto [it, fresh] = made.try_emplace({width, height});
  if (fresh) it->second = makeBandPng(width, height);
  return it->second;
}

int sizeParam(const httplib::Request& req, const char* name) {
  const std::string text = req.get_param_value(name);
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int value = std::stoi(text);
  return value >= 1 && value <= 32767 ? value : 0;
}

}  // namespace

void addBigPictureRoutes(RecordingServer& server, ServiceContext&) {
  server.Get("/test/picture.png", [](const httplib::Request& req, httplib::Response& res) {
    const int width = sizeParam(req, "w"), height = sizeParam(req, "h");
    if (!width || !height) {
      res.status = 400;
      res.set_content("w and h are 1 to 32767", "text/plain");
      return;
    }
    res.set_content(bandPng(width, height), "image/png");
  });
}
