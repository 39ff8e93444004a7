/*
 * Turns the data folder's JSON files into one vector of comics and finds comics and chapters in it
 * by id. A load empties the vector, then appends file after file, so data file order is catalogue
 * order. Lookups scan from the front and return pointers into the vector, which another load would
 * leave dangling; null means not found.
 */
#include "Catalogue.h"

#include <fstream>

namespace {

// Appends the comics of one data file; false with a message when it is not a catalogue.
bool loadComics(const std::string& path, std::vector<CatalogueComic>& comics, std::string& message) {
  std::ifstream file(path);
  if (!file) {
    message = "cannot read " + path;
    return false;
  }
  // With exceptions off, malformed JSON comes back as a discarded value, which the next line turns
  // into a message.
  const ServiceJson root = ServiceJson::parse(file, nullptr, false);
  if (root.is_discarded() || !root.contains("comics") || !root["comics"].is_array()) {
    message = path + " is not a catalogue";
    return false;
  }
  for (const auto& entry : root["comics"]) {
    CatalogueComic comic;
    comic.id = entry.value("id", "");
    comic.title = entry.value("title", "");
    comic.author = entry.value("author", "");
    comic.summary = entry.value("summary", "");
    comic.extra = entry;
    if (entry.contains("chapters")) {
      for (const auto& chapterEntry : entry["chapters"]) {
        comic.chapters.push_back(CatalogueChapter{chapterEntry.value("id", ""), chapterEntry.value("title", ""),
                                                  chapterEntry.value("pages", 0)});
      }
    }
    // Entries without an id are dropped. Duplicate ids are both kept, and comic() returns the
    // earlier one.
    if (!comic.id.empty()) comics.push_back(std::move(comic));
  }
  return true;
}

}  // namespace

bool Catalogue::load(const std::string& dataDir, std::string& message) {
  dataDir_ = dataDir;
  comics_.clear();
  if (!loadComics(dataDir + "/comics.json", comics_, message)) return false;
  // The store's comics, in categories, when the data folder has them.
  const std::string storeComics = dataDir + "/store_comics.json";
  // An absent store file is fine, but one that opens and is malformed fails the whole load.
  if (std::ifstream(storeComics).good() && !loadComics(storeComics, comics_, message)) return false;
  return true;
}

const CatalogueComic* Catalogue::comic(const std::string& id) const {
  for (const auto& comic : comics_) {
    if (comic.id == id) return &comic;
  }
  return nullptr;
}

const CatalogueChapter* Catalogue::chapter(const std::string& comicId, const std::string& chapterId) const {
  const CatalogueComic* found = comic(comicId);
  if (!found) return nullptr;
  for (const auto& chapter : found->chapters) {
    if (chapter.id == chapterId) return &chapter;
  }
  return nullptr;
}
