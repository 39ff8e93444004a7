#pragma once
// The chapter descriptions of the sample catalogue, in the format the reader
// parses and the download queue stores as "info.bin". Pages vary the way
// real chapters do: one, two, three or four frames (one page declaring more
// frames than it lists), a page without frames, a tall page (a long strip),
// coloured page and frame backgrounds, and varied "style", "image_id" and
// "disPlayStyle".
//
// Test options (query of the description URL):
//   repeat=N      N pages cycling the chapter's images
//   brokenPage=K  page K's image answers 404
//   shortPage=K   page K declares more bytes than it has
//   noUrlPage=K   page K's "mobileImgUrl" is a number, not a URL
//   status=S      the description answers with HTTP status S
//   notJson=1     the description answers with a page that is not JSON

#include <string>

#include <httplib.h>

#include "ServiceContext.h"

struct PageImageSize {
  int width = 1600;
  int height = 2400;
};

// The pixel size of a chapter's page image (index within the chapter's own
// images).
PageImageSize samplePageImageSize(int imageIndex, int chapterPageCount);

// The description of a sample chapter; the page URLs start with pageBase.
// `options` is the request's query (see above); sizes come from the images.
ServiceJson describeSampleChapter(ServiceContext& context, const std::string& comicId,
                                  const CatalogueChapter& chapter, const std::string& pageBase,
                                  const httplib::Params& options);
