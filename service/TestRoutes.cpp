// Endpoints for tests of the client's HTTP layer, on every role: an echo of
// what arrived (method, path, headers and form fields in wire order), a file
// of N bytes with Range support, slow and held answers, redirects, status
// codes on demand, a gzip body and cookies.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "FormDecoding.h"
#include "HostileTransport.h"
#include "JsonReplyRewrite.h"
#include "Routes.h"

namespace {

// Byte i of every test file, so a resumed download can be checked.
unsigned char patternByte(size_t i) { return static_cast<unsigned char>((i * 31 + (i >> 8)) & 0xFF); }


// Requests that wait for a release, by key.
class Holds {
 public:
  // Waits until the key is released, the service stops or 60 s pass.
  void wait(const std::string& key, const std::atomic<bool>& stopping) {
    std::unique_lock lock(mutex_);
    ++held_[key];
    changed_.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!released_[key] && !stopping && std::chrono::steady_clock::now() < deadline) {
      changed_.wait_for(lock, std::chrono::milliseconds(100));
    }
    --held_[key];
  }
  void release(const std::string& key) {
    std::lock_guard lock(mutex_);
    released_[key] = true;
    changed_.notify_all();
  }
  int held(const std::string& key) {
    std::lock_guard lock(mutex_);
    return held_[key];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, int> held_;
  std::map<std::string, bool> released_;
};

Holds& holds() {
  static Holds instance;
  return instance;
}

// Requests that arrived, by key.
class Knocks {
 public:
  void add(const std::string& key) {
    std::lock_guard lock(mutex_);
    ++counts_[key];
  }
  int count(const std::string& key) {
    std::lock_guard lock(mutex_);
    return counts_[key];
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> counts_;
};

Knocks& knocks() {
  static Knocks instance;
  return instance;
}

std::string gzip(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void echoWithBody(const httplib::Request& req, httplib::Response& res, const std::string& body) {
  ServiceJson reply;
  reply["method"] = req.method;
  reply["path"] = req.path;
  const auto question = req.target.find('?');
  reply["query"] = FormDecoding::pairs(question == std::string::npos ? "" : req.target.substr(question + 1));
  ServiceJson headers = ServiceJson::array();
  for (const auto& [name, value] : RecordingServer::orderedHeaders()) headers.push_back({name, value});
  reply["headers"] = headers;
  const std::string contentType = req.get_header_value("Content-Type");
  if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
    reply["form"] = FormDecoding::pairs(body);
  } else if (contentType.rfind("multipart/form-data", 0) != 0) {
    reply["body"] = body;
  }
  res.set_content(reply.dump(), "application/json");
}

void echo(const httplib::Request& req, httplib::Response& res) { echoWithBody(req, res, req.body); }

// Reads the body as it arrives: httplib would sort multipart parts by name.
void echoRaw(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
  if (req.is_multipart_form_data()) {
    ServiceJson parts = ServiceJson::array();
    std::string content;
    auto closePart = [&] {
      if (parts.empty()) return;
      auto& last = parts.back();
      last["size"] = content.size();
      if (last["filename"].get<std::string>().empty()) last["value"] = content;
      content.clear();
    };
    reader(
        [&](const httplib::MultipartFormData& file) {
          closePart();
          parts.push_back({{"name", file.name}, {"filename", file.filename}, {"contentType", file.content_type},
                           {"value", ""}, {"size", 0}});
          return true;
        },
        [&](const char* data, size_t length) {
          content.append(data, length);
          return true;
        });
    closePart();
    echoWithBody(req, res, "");
    ServiceJson reply = ServiceJson::parse(res.body);
    reply["multipart"] = parts;
    res.set_content(reply.dump(), "application/json");
    return;
  }
  std::string body;
  reader([&body](const char* data, size_t length) {
    body.append(data, length);
    return true;
  });
  echoWithBody(req, res, body);
}

}  // namespace

void addTestRoutes(RecordingServer& server, ServiceContext& context) {
  HostileTransport::addRoutes(server, context);
  server.Get("/test/echo", echo);
  server.Post("/test/echo", echoRaw);
  server.Put("/test/echo", echoRaw);
  server.Delete("/test/echo", echo);
  server.Patch("/test/echo", echoRaw);

  // /test/file?size=N[&range=ignore][&hold=KEY&holdAfter=BYTES][&chunked=1]
  // Honours "Range: bytes=S-" with 206, or 416 when S is past the end.
  // With chunked=1 the body comes without an announced length.
  server.Get("/test/file", [&context](const httplib::Request& req, httplib::Response& res) {
    // Ranges are answered here, not by httplib, so that tests can ask for a
    // server that ignores them.
    const_cast<httplib::Request&>(req).ranges.clear();
    const size_t size = req.has_param("size") ? std::stoul(req.get_param_value("size")) : 1024;
    const bool ignoreRange = req.get_param_value("range") == "ignore";
    const std::string holdKey = req.get_param_value("hold");
    const size_t holdAfter = req.has_param("holdAfter") ? std::stoul(req.get_param_value("holdAfter")) : 0;
    const std::string range = req.get_header_value("Range");
    res.set_header("X-Received-Range", range);
    size_t start = 0;
    if (!ignoreRange && range.rfind("bytes=", 0) == 0) {
      start = std::stoul(range.substr(6));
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
    auto provide = [start, holdKey, holdAfter, &context](size_t offset, size_t length, httplib::DataSink& sink) {
      const size_t from = start + offset;
      size_t count = std::min<size_t>(length, 64 * 1024);
      if (!holdKey.empty() && from < holdAfter) count = std::min(count, holdAfter - from);
      if (!holdKey.empty() && from == holdAfter) holds().wait(holdKey, context.stopping);
      std::string chunk(count, '\0');
      for (size_t i = 0; i < count; ++i) chunk[i] = static_cast<char>(patternByte(from + i));
      return sink.write(chunk.data(), chunk.size());
    };
    if (req.get_param_value("chunked") == "1") {
      const size_t total = size - start;
      res.set_chunked_content_provider("application/octet-stream",
                                       [provide, total](size_t offset, httplib::DataSink& sink) {
                                         if (offset >= total) {
                                           sink.done();
                                           return true;
                                         }
                                         return provide(offset, total - offset, sink);
                                       });
      return;
    }
    res.set_content_provider(size - start, "application/octet-stream", provide);
  });

  // /test/slow?seconds=S: answers after S seconds.
  server.Get("/test/slow", [&context](const httplib::Request& req, httplib::Response& res) {
    const double seconds = req.has_param("seconds") ? std::stod(req.get_param_value("seconds")) : 1.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!context.stopping && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    res.set_content("slow answer", "text/plain");
  });

  // /test/hold?key=K waits until /test/release?key=K; /test/held?key=K counts.
  server.Get("/test/hold", [&context](const httplib::Request& req, httplib::Response& res) {
    holds().wait(req.get_param_value("key"), context.stopping);
    res.set_content("released", "text/plain");
  });
  server.Get("/test/release", [](const httplib::Request& req, httplib::Response& res) {
    holds().release(req.get_param_value("key"));
    res.set_content("ok", "text/plain");
  });
  // /test/knock?key=K (GET, POST or PUT) counts a request that arrived; /test/knocks?key=K
  // answers how many did.
  const auto knock = [](const httplib::Request& req, httplib::Response& res) {
    knocks().add(req.get_param_value("key"));
    res.set_content("knocked", "text/plain");
  };
  server.Get("/test/knock", knock);
  server.Post("/test/knock", knock);
  server.Put("/test/knock", knock);
  server.Get("/test/knocks", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(knocks().count(req.get_param_value("key"))), "text/plain");
  });

  server.Get("/test/held", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(holds().held(req.get_param_value("key"))), "text/plain");
  });

  // /test/image?seed=N[&hold=KEY]: a small JPEG, after the hold when given.
  server.Get("/test/image", [&context](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("hold")) holds().wait(req.get_param_value("hold"), context.stopping);
    const unsigned seed = req.has_param("seed") ? static_cast<unsigned>(std::stoul(req.get_param_value("seed"))) : 1;
    const auto jpeg = ImageFactory::drawJpeg(64, 48, seed, 2, 80);
    if (!jpeg) {
      res.status = 500;
      return;
    }
    res.set_content(*jpeg, "image/jpeg");
  });

  // /test/redirect?to=URL[&code=N][&cookie=NAME=VALUE]: a redirect, setting
  // the cookie on the way when asked.
  const auto redirect = [](const httplib::Request& req, httplib::Response& res) {
    res.status = req.has_param("code") ? std::stoi(req.get_param_value("code")) : 302;
    res.set_header("Location", req.get_param_value("to"));
    if (req.has_param("cookie")) res.set_header("Set-Cookie", req.get_param_value("cookie") + "; Path=/");
  };
  server.Get("/test/redirect", redirect);
  server.Post("/test/redirect", redirect);
  server.Put("/test/redirect", redirect);

  // A redirect to itself, for clients that must give up.
  server.Get("/test/redirect-loop", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/test/redirect-loop");
  });

  // /test/page?title=T&text=X[&link=URL]: a small HTML page whose title,
  // text and link are put in as given (tests send entities and markup).
  // /test/page?title=T&text=X[&link=L][&hold=KEY]: a small page, after the
  // hold when given.
  server.Get("/test/page", [&context](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("hold")) holds().wait(req.get_param_value("hold"), context.stopping);
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + req.get_param_value("title") +
                       "</title></head>\n<body><p>" + req.get_param_value("text") + "</p>";
    if (req.has_param("link")) html += "<p><a href=\"" + req.get_param_value("link") + "\">next</a></p>";
    html += "</body></html>\n";
    res.set_content(html, "text/html; charset=utf-8");
  });

  // /test/raw?body=B[&type=T] (GET or POST): the body as given (style
  // sheets, pages, descriptions).
  const auto raw = [](const httplib::Request& req, httplib::Response& res) {
    const std::string type = req.has_param("type") ? req.get_param_value("type") : "text/html; charset=utf-8";
    res.set_content(req.get_param_value("body"), type);
  };
  server.Get("/test/raw", raw);
  server.Post("/test/raw", raw);

  // /test/big-page?mb=N: an HTML page of N megabytes of paragraphs, streamed.
  server.Get("/test/big-page", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::size_t total = (req.has_param("mb") ? std::stoul(req.get_param_value("mb")) : 1) << 20;
    const std::string head = "<html><head><title>big</title></head><body>";
    const std::string line = "<p>A paragraph of a very long page, written again and again.</p>\n";
    res.set_content_provider(total, "text/html; charset=utf-8",
                             [total, head, line, &context](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (context.stopping) return false;
                               std::string chunk;
                               const size_t count = std::min<size_t>({length, total - offset, 256 * 1024});
                               chunk.reserve(count);
                               for (size_t at = offset; chunk.size() < count; ++at) {
                                 chunk.push_back(at < head.size() ? head[at] : line[(at - head.size()) % line.size()]);
                               }
                               return sink.write(chunk.data(), chunk.size());
                             });
  });

  // /test/huge-image: a PNG whose header announces 20000 x 20000 pixels (the
  // pixel data is not there: decoders must refuse it from the header).
  server.Get("/test/huge-image", [](const httplib::Request&, httplib::Response& res) {
    static const unsigned char png[] = {
        0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,                    // signature
        0x00, 0x00, 0x00, 0x0D, 'I', 'H', 'D', 'R',                      // IHDR, 13 bytes
        0x00, 0x00, 0x4E, 0x20, 0x00, 0x00, 0x4E, 0x20, 0x08, 0x06, 0x00, 0x00, 0x00,  // 20000 x 20000 RGBA
        0x00, 0x00, 0x00, 0x00,                                          // CRC (left wrong)
        0x00, 0x00, 0x00, 0x00, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    res.set_content(std::string(reinterpret_cast<const char*>(png), sizeof png), "image/png");
  });

  // POST /test/rewrite?path=P&kind=watch|body|value|remove|repeat|gzip|trickle|everyNumber|duplicateKeys|badUtf8
  //   [&pointer=JP][&count=N]
  // changes the JSON replies of P until /test/rewrite/clear: the request's
  // body (read as it stands, whatever its type) is the new body or value.
  // /test/rewrite/applied counts the changed replies; /test/rewrite/original
  // answers the last matching reply as the service wrote it.
  server.Post("/test/rewrite", [](const httplib::Request& req, httplib::Response& res) {
    static const std::map<std::string, ReplyRewrite::Kind> kinds{{"watch", ReplyRewrite::Kind::Watch},
                                                                 {"body", ReplyRewrite::Kind::Body},
                                                                 {"value", ReplyRewrite::Kind::Value},
                                                                 {"remove", ReplyRewrite::Kind::Remove},
                                                                 {"repeat", ReplyRewrite::Kind::Repeat},
                                                                 {"gzip", ReplyRewrite::Kind::Gzip},
                                                                 {"trickle", ReplyRewrite::Kind::Trickle},
                                                                 {"everyNumber", ReplyRewrite::Kind::EveryNumber},
                                                                 {"duplicateKeys", ReplyRewrite::Kind::DuplicateKeys},
                                                                 {"badUtf8", ReplyRewrite::Kind::BadUtf8}};
    const auto kind = kinds.find(req.get_param_value("kind"));
    if (kind == kinds.end() || req.get_param_value("path").empty()) {
      res.status = 400;
      return res.set_content("unknown rewrite", "text/plain");
    }
    ReplyRewrite rewrite;
    rewrite.path = req.get_param_value("path");
    rewrite.kind = kind->second;
    rewrite.pointer = req.get_param_value("pointer");
    rewrite.text = req.body;
    rewrite.count = req.has_param("count") ? std::stoul(req.get_param_value("count")) : 0;
    setReplyRewrite(std::move(rewrite));
    res.set_content("set", "text/plain");
  });
  server.Get("/test/rewrite/clear", [](const httplib::Request&, httplib::Response& res) {
    clearReplyRewrite();
    res.set_content("cleared", "text/plain");
  });
  server.Get("/test/rewrite/applied", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::to_string(replyRewritesApplied()), "text/plain");
  });
  server.Get("/test/rewrite/original", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(lastRewrittenOriginal(), "application/json");
  });

  server.Get("/test/status", [](const httplib::Request& req, httplib::Response& res) {
    const_cast<httplib::Request&>(req).ranges.clear();  // the status asked for, whatever the Range
    res.status = req.has_param("code") ? std::stoi(req.get_param_value("code")) : 200;
    // 1xx, 204 and 304 answers carry no body: one would be read as the next answer on the connection.
    if (res.status >= 200 && res.status != 204 && res.status != 304)
      res.set_content("status " + std::to_string(res.status), "text/plain");
  });

  // A body sent gzip-compressed whatever the client asked for.
  server.Get("/test/gzip", [](const httplib::Request&, httplib::Response& res) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "compressed line " + std::to_string(i) + "\n";
    res.set_header("Content-Encoding", "gzip");
    res.set_content(gzip(text), "application/octet-stream");
  });

  // /test/cookie/set?name=N&value=V[&path=P][&maxAge=S][&expires=DATE][&domain=D];
  // /test/cookie/show.
  server.Get("/test/cookie/set", [](const httplib::Request& req, httplib::Response& res) {
    std::string cookie = req.get_param_value("name") + "=" + req.get_param_value("value");
    cookie += "; Path=" + (req.has_param("path") ? req.get_param_value("path") : std::string("/"));
    if (req.has_param("maxAge")) cookie += "; Max-Age=" + req.get_param_value("maxAge");
    if (req.has_param("expires")) cookie += "; Expires=" + req.get_param_value("expires");
    if (req.has_param("domain")) cookie += "; Domain=" + req.get_param_value("domain");
    res.set_header("Set-Cookie", cookie);
    res.set_content("set", "text/plain");
  });
  server.Get("/test/cookie/show", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Cookie"), "text/plain");
  });
}
