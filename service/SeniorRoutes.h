#pragma once
// The store's senior column on the API host:
//
//   GET  /qz/all_cate/<size>/<offset>/<uid>/<device mark>/<source>: the
//        category grid ("total", "data": tiles with "cate_id", "cate_name",
//        "img", "clicktype"), 20 categories
//   POST /qz/r                the weekly ranking ("week": rows)
//   GET  /qz/con/<cate>/<size>/<offset>/<uid>/<device mark>/<source>: one
//        category's comics ("total", "data")
//
// and the senior shape of a column page ("total", "data") that /qz/men adds
// for the categories of the senior column's tags. The "is_end" of a comic
// is "1" when it is finished; running comics carry "0", "" or no key in
// turn, as the real service mixes them.
//
// Test switches (/test/switch): "all_cate_count" and "all_cate_limit" (see
// categoryTiles); "all_cate_mode", "rank_mode", "con_mode"
// answer "garbage" (not JSON) or "empty" ("{}"); "men_mode" (the column
// page's) covers the senior shape too. GET /test/senior_requests lists what
// these endpoints received (method, decoded path, raw target, headers,
// form fields); /test/senior_requests/clear forgets it.

#include <string>

#include "RecordingServer.h"
#include "ServiceContext.h"

void addSeniorRoutes(RecordingServer& server, ServiceContext& context);

// The senior rows of a column page of `cateId` (a tag of the senior column
// in `store`): adds "total" and "data" to `reply`; other categories are
// left as they are.
void addSeniorColumnPage(const ServiceContext& context, const ServiceJson& store, const std::string& cateId,
                         std::size_t size, std::size_t offset, ServiceJson& reply);
