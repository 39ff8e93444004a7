// Pictures of Dravo posts, on the Dravo role (a host that is not the comic
// service's):
//   /pic/bmiddle/narrow.jpg   200 x 150 still picture (narrower than a feed row)
//   /pic/bmiddle/wide.jpg     640 x 480 still picture (wider than a feed row)
//   /pic/bmiddle/short.jpg    640 x 160 still picture (a wide, low strip)
//   /pic/bmiddle/anim.gif     120 x 90, 6 frames; the same bytes as anim.GIF
//   /pic/bmiddle/big.gif      480 x 640, 3 frames
// "Range: bytes=S-" is answered with 206 (416 past the end).
//
// Test switches, per picture name, set with
//   /test/pictures/set?name=N[&cutAfter=B[&times=K]][&status=C][&junk=1][&paceMs=M]
//     cutAfter: the next K answers (default 1) announce the whole length but
//               break the connection after B bytes of body;
//     status:   answer with that status (and a short text) until cleared;
//     junk:     send bytes that are no image, under the picture's type;
//     paceMs:   send the body in 8 KB pieces, M ms apart.
//   /test/pictures/clear    drops every switch and the request log;
//   /test/pictures/log      the requests so far: path, Range and wire headers.

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "RequestLog.h"
#include "Routes.h"

namespace {

// ---- An animated GIF without a compressor: every pixel is a literal LZW
// code of 9 bits, with a clear code often enough that the code size never
// grows. Readers decode it like any other GIF.

void put16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

std::string literalLzw(const std::vector<unsigned char>& indices) {
  constexpr int kClear = 256, kEnd = 257;
  std::string bytes;
  unsigned bitBuffer = 0;
  int bitCount = 0;
  auto emit = [&](int code) {
    bitBuffer |= static_cast<unsigned>(code) << bitCount;
    bitCount += 9;
    while (bitCount >= 8) {
      bytes += static_cast<char>(bitBuffer & 0xFF);
      bitBuffer >>= 8;
      bitCount -= 8;
    }
  };
  int sinceClear = 0;
  emit(kClear);
  for (unsigned char index : indices) {
    if (sinceClear == 250) {
      emit(kClear);
      sinceClear = 0;
    }
    emit(index);
    ++sinceClear;
  }
  emit(kEnd);
  if (bitCount > 0) bytes += static_cast<char>(bitBuffer & 0xFF);
  // Data sub-blocks of at most 255 bytes, then the terminator.
  std::string blocks;
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    const std::size_t length = std::min<std::size_t>(255, bytes.size() - at);
    blocks += static_cast<char>(length);
    blocks.append(bytes, at, length);
  }
  blocks += '\0';
  return blocks;
}

// A looping GIF: a coloured background with a light square that moves
// across it from frame to frame; 0.1 s a frame.
std::string drawGif(int width, int height, int frames, unsigned seed) {
  std::string out = "GIF89a";
  put16(out, width);
  put16(out, height);
  out += static_cast<char>(0xF7);  // global colour table of 256 entries
  out += '\0';
  out += '\0';
  for (int i = 0; i < 256; ++i) {
    // A smooth ramp, so that neighbouring indices are neighbouring colours.
    const int r = (i + static_cast<int>(seed) * 60) % 256, g = 96 + i / 3, b = 255 - i / 2;
    out += static_cast<char>(r);
    out += static_cast<char>(g);
    out += static_cast<char>(b);
  }
  out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
  put16(out, 0);  // loop for ever
  out += '\0';
  const int side = std::max(4, std::min(width, height) / 3);
  for (int frame = 0; frame < frames; ++frame) {
    out += "\x21\xF9\x04";
    out += '\0';
    put16(out, 10);  // delay in hundredths of a second
    out += '\0';
    out += '\0';
    out += ',';
    put16(out, 0);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    out += '\0';
    std::vector<unsigned char> indices(static_cast<std::size_t>(width) * height);
    const int left = (width - side) * frame / std::max(1, frames - 1);
    const int top = (height - side) / 2;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inSquare = x >= left && x < left + side && y >= top && y < top + side;
        indices[static_cast<std::size_t>(y) * width + x] =
            inSquare ? 250 : static_cast<unsigned char>(20 + (y * 60 / height) + frame * 8);
      }
    }
    out += '\x08';  // minimum code size
    out += literalLzw(indices);
  }
  out += ';';
  return out;
}

struct Picture {
  std::string bytes;
  std::string type;
};

// The pictures, drawn once on first use.
const std::map<std::string, Picture>& pictures() {
  static const std::map<std::string, Picture> all = [] {
    std::map<std::string, Picture> made;
    auto jpeg = [&](const char* name, int width, int height, unsigned seed) {
      if (auto bytes = ImageFactory::drawJpeg(width, height, seed, 3, 85)) made[name] = {*bytes, "image/jpeg"};
    };
    jpeg("narrow.jpg", 200, 150, 11);
    jpeg("wide.jpg", 640, 480, 12);
    jpeg("short.jpg", 640, 160, 13);
    const std::string anim = drawGif(120, 90, 6, 1);
    made["anim.gif"] = {anim, "image/gif"};
    made["anim.GIF"] = {anim, "image/gif"};
    made["big.gif"] = {drawGif(480, 640, 3, 2), "image/gif"};
    return made;
  }();
  return all;
}

struct Switches {
  long long cutAfter = -1;
  int cutTimes = 0;
  int status = 0;
  bool junk = false;
  int paceMs = 0;
};

class PictureState {
 public:
  void set(const std::string& name, const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    Switches& s = switches_[name];
    try {
      if (req.has_param("cutAfter")) {
        s.cutAfter = std::stoll(req.get_param_value("cutAfter"));
        s.cutTimes = req.has_param("times") ? std::stoi(req.get_param_value("times")) : 1;
      }
      if (req.has_param("status")) s.status = std::stoi(req.get_param_value("status"));
      if (req.has_param("paceMs")) s.paceMs = std::stoi(req.get_param_value("paceMs"));
    } catch (...) {
    }
    if (req.has_param("junk")) s.junk = req.get_param_value("junk") == "1";
  }
  // The switches for one answer; a cut is used up by it.
  Switches take(const std::string& name) {
    std::lock_guard lock(mutex_);
    Switches& s = switches_[name];
    Switches now = s;
    if (s.cutTimes > 0 && --s.cutTimes == 0) s.cutAfter = -1;
    if (now.cutTimes <= 0) now.cutAfter = -1;
    return now;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    switches_.clear();
    log.clear();
  }
  RequestLog log;

 private:
  std::mutex mutex_;
  std::map<std::string, Switches> switches_;
};

PictureState& pictureState() {
  static PictureState shared;
  return shared;
}

void servePicture(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  // Ranges are answered here, not by httplib, so that a cut body can be sent.
  const_cast<httplib::Request&>(req).ranges.clear();
  const std::string name = req.matches[1];
  ServiceJson entry = RequestLog::entryOf(req);
  entry["range"] = req.get_header_value("Range");
  pictureState().log.add(std::move(entry));

  const auto found = pictures().find(name);
  if (found == pictures().end()) {
    res.status = 404;
    res.set_content("no such picture", "text/plain");
    return;
  }
  const Switches switches = pictureState().take(name);
  if (switches.status != 0) {
    res.status = switches.status;
    if (switches.status >= 200 && switches.status != 204 && switches.status != 304)
      res.set_content("status " + std::to_string(switches.status), "text/plain");
    return;
  }
  auto body = std::make_shared<std::string>(found->second.bytes);
  if (switches.junk) {
    std::string junk = "<html><body>This is no picture.</body></html>\n";
    while (junk.size() < 4000) junk += junk;
    *body = junk;
  }
  const std::size_t size = body->size();
  std::size_t start = 0;
  const std::string range = req.get_header_value("Range");
  if (range.rfind("bytes=", 0) == 0) {
    try {
      start = std::stoul(range.substr(6));
    } catch (...) {
      start = 0;
    }
    if (start >= size) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      res.set_content("range not satisfiable", "text/plain");
      return;
    }
    res.status = 206;
    res.set_header("Content-Range",
                   "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
  }
  const long long cutAfter = switches.cutAfter;
  const int paceMs = switches.paceMs;
  res.set_content_provider(
      size - start, found->second.type,
      [body, start, cutAfter, paceMs, &context](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::size_t count = std::min<std::size_t>(length, paceMs > 0 ? 8 * 1024 : 64 * 1024);
        if (cutAfter >= 0) {
          if (offset >= static_cast<std::size_t>(cutAfter)) return false;  // breaks the connection
          count = std::min(count, static_cast<std::size_t>(cutAfter) - offset);
        }
        if (paceMs > 0 && offset > 0 && !context.stopping) {
          std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
        }
        return sink.write(body->data() + start + offset, count);
      });
}

}  // namespace

void addDravoPictureRoutes(RecordingServer& server, ServiceContext& context) {
  server.Get(R"(/pic/bmiddle/([A-Za-z0-9_.-]+))", [&context](const httplib::Request& req, httplib::Response& res) {
    servePicture(context, req, res);
  });
  server.Get("/test/pictures/set", [](const httplib::Request& req, httplib::Response& res) {
    pictureState().set(req.get_param_value("name"), req);
    res.set_content("ok", "text/plain");
  });
  server.Get("/test/pictures/clear", [](const httplib::Request&, httplib::Response& res) {
    pictureState().clear();
    res.set_content("ok", "text/plain");
  });
  server.Get("/test/pictures/log", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(pictureState().log.entries().dump(), "application/json");
  });
}
