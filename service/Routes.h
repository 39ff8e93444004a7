#pragma once
// Route groups, one file each. Every role's server gets the test routes and
// its own group.

#include "RecordingServer.h"
#include "ServiceContext.h"

void addTestRoutes(RecordingServer& server, ServiceContext& context);
// /test/picture.png: huge PNGs that are tiny on the wire (every role).
void addBigPictureRoutes(RecordingServer& server, ServiceContext& context);
void addApiRoutes(RecordingServer& server, ServiceContext& context);
void addStatisticsRoutes(RecordingServer& server, ServiceContext& context);
void addWebRoutes(RecordingServer& server, ServiceContext& context);
void addDravoRoutes(RecordingServer& server, ServiceContext& context);
void addAnalyticsRoutes(RecordingServer& server, ServiceContext& context);
// Pictures of Dravo posts and their test switches (on the Dravo role).
void addDravoPictureRoutes(RecordingServer& server, ServiceContext& context);
// Covers and page images (on the web role).
void addImageRoutes(RecordingServer& server, ServiceContext& context);
// The store and detail endpoints (/qz/comic, /qz/get_title, /qz/men, /qz/getSearchHot).
void addCatalogueRoutes(RecordingServer& server, ServiceContext& context);
// The reader's chapter-end and comment-count endpoints (by role).
void addReaderRoutes(RecordingServer& server, ServiceContext& context, ServiceRole role);
// The app shell's notice extra, device token, share and start-up reports.
void addShellApiRoutes(RecordingServer& server, ServiceContext& context);
void addShellStatisticsRoutes(RecordingServer& server, ServiceContext& context);
void addShellWebRoutes(RecordingServer& server, ServiceContext& context);
// The reading history (/data_api/my/history/..., /qz/del_history) and its test routes.
void addHistoryRoutes(RecordingServer& server, ServiceContext& context);
// Records a reading of a catalogue chapter into the account's history, read
// at `time` (seconds since 1970); false for a chapter not in the catalogue.
bool recordReading(ServiceContext& context, const std::string& uid, const std::string& comicId,
                   const std::string& chapterId, int currentPage, long long time);
// The settings screens' reminder subscription and personal-centre page.
void addSettingsApiRoutes(RecordingServer& server, ServiceContext& context);
void addSettingsWebRoutes(RecordingServer& server, ServiceContext& context);
// The detail page's votes and tickets, with the counts they add per comic;
// addDetailCounts adds them to a detail reply's "extra", and
// adjustShelfAddReply applies the shelf-add test switches to an answer.
void addDetailRoutes(RecordingServer& server, ServiceContext& context);
void addShareRoutes(RecordingServer& server, ServiceContext& context);
void addDetailCounts(ServiceJson& extra, const std::string& comicId);
// The end-of-chapter page's recommendations and counts for a comic.
ServiceJson endRecommendReply(ServiceContext& context, const std::string& comicId);
void adjustShelfAddReply(ServiceContext& context, const httplib::Request& req, ServiceJson& reply);
// The plaza's interactive items (/qz/type_square/...) and their test switch.
void addPlazaRoutes(RecordingServer& server, ServiceContext& context);
// The boutique feed (/qz/get_mid_norepeat/..., /qz/is_mind_new) and its test routes.
void addBoutiqueRoutes(RecordingServer& server, ServiceContext& context);
// A comic's comment list, sends and deletes, and their test routes.
void addCommentRoutes(RecordingServer& server, ServiceContext& context);
// Roast comments on page images (/qz/get_tc, post_tc, delete_tc, share_tc).
void addRoastRoutes(RecordingServer& server, ServiceContext& context);
