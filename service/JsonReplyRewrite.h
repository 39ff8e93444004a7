#pragma once
// A test facility beside the JSON answers: the replies of one path are
// changed on their way out, so tests can see how the client takes a hostile
// service. One rewrite is set at a time (process-wide, every role); the
// original body of the last matching reply is kept for the test to read.
//
// A path ending in "/" matches every target under it; any other path
// matches only itself (the query is not part of it).

#include <httplib.h>

#include <string>

struct ReplyRewrite {
  enum class Kind {
    Watch,   // keep the original, change nothing
    Body,    // the whole body becomes `text` (any bytes)
    Value,   // the value at `pointer` becomes the JSON text `text`, as written
    Remove,  // the key or element at `pointer` is removed
    Repeat,  // the array at `pointer` becomes `count` copies of its first element
    Gzip,    // the body becomes a gzip bomb (HostileTransport), a gigabyte decoded
    Trickle, // the body goes out as it is, `count` bytes a second (1 when 0)
    // Changes made all through the reply (`pointer` unused):
    EveryNumber,    // every number, and every string of digits, becomes the JSON text `text`
    DuplicateKeys,  // every key of every object comes twice: first with the JSON text `text`, then as it was
    BadUtf8,        // every string ends with a byte that is no UTF-8 (0xFF)
  };
  std::string path;
  Kind kind = Kind::Watch;
  std::string pointer;
  std::string text;
  std::size_t count = 0;
};

void setReplyRewrite(ReplyRewrite rewrite);
void clearReplyRewrite();
// How many replies were changed since the rewrite was set.
std::size_t replyRewritesApplied();
// The original body of the last reply that matched the rewrite's path.
std::string lastRewrittenOriginal();
// Applies the rewrite to an answer with a JSON body, when the request being
// handled on this thread matches its path.
void rewriteJsonReply(httplib::Response& res);
