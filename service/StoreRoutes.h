#pragma once
// The store channel's additions to the demo service: the banner items a
// column page carries and the category whose comics another lists (both
// read by the column-page endpoint), the block-click report on the
// statistics host and the wide banner pictures on the web host.

#include <string>

#include "RecordingServer.h"
#include "ServiceContext.h"

// The slider items of a category's first page: its own set from
// store.json's "banner_sets", else "banners". In "pic_s" and "url" the
// marks {web}, {webhost} (no scheme), {api} and {other} (another host: the
// analytics role) become the service's addresses, and "{json:C:X}" the
// chapter description of comic C, chapter X.
ServiceJson storeBanners(const ServiceContext& context, const ServiceJson& store, const std::string& cateId);
// The category whose comics `cateId` lists ("category_aliases"), else itself.
std::string storeComicsCategory(const ServiceJson& store, const std::string& cateId);

// POST /index.php/phclient/setPhclientBlock (recorded; GET
// /test/store_requests lists them, ?clear=1 forgets them).
void addStoreStatisticsRoutes(RecordingServer& server, ServiceContext& context);
// GET /images/banner/<name>.jpg: a 636 x 304 picture drawn like the covers.
void addStoreWebRoutes(RecordingServer& server, ServiceContext& context);
