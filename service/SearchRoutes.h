#pragma once
// The catalogue search of the demo service:
//
//   GET /qz/s_c/<keyword>/<type>/<size>/<offset>/<uid>/<device mark>/<source>
//
// The client escapes the keyword as a path segment and then the whole URL
// once more, so the keyword segment is decoded twice. It is looked for in
// the sample comics' names and authors (ASCII letters in any case). The
// answer holds "total" and this page's comics in a "comics" object under
// member names that mean nothing, in an order that is not the "key" order;
// a search that finds nothing answers "total" 0, an empty "comics" and a
// "code" text. "cover" is the plain cover URL; the client asks for its
// middle size ("_m"), which the image routes serve.
//
// Test switches (/test/switch): "search_mode" "garbage" (not JSON),
// "empty" ("{}"), "array" (a JSON array) or "nocode" (nothing found, no
// "code"); "search_repeat" N lists every match N times (distinct "key"s),
// so that a few sample comics make a long result.

#include "RecordingServer.h"
#include "ServiceContext.h"

// Answers one search request (the caller logs it).
void answerSearch(ServiceContext& context, const httplib::Request& req, httplib::Response& res);
