#pragma once
// Chapter downloads: chapter descriptions (the JSON document the client
// stores as "info.bin" and the reader reads online) and their page images on
// the web role, and the download statistic on the statistics role.
//
//   GET|POST /comic/desc/<comicId>/<chapterId>.json   the description
//     test options: see ChapterDescriptions.h
//   GET /comic/page/<comicId>/<chapterId>/<index>.jpg   a page image
//   POST /index.php/phclient/setDownload                 "source", "chapterId"
//   GET /test/downloads                                  what arrived (any role)

#include <string>

#include "RecordingServer.h"
#include "ServiceContext.h"

void addDownloadRoutes(RecordingServer& server, ServiceContext& context, ServiceRole role);

// The description URL of a sample chapter (the detail reply's "JsonUrl").
std::string chapterDescriptionUrl(const ServiceContext& context, const std::string& comicId,
                                  const std::string& chapterId);
