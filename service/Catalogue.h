#pragma once
// The sample catalogue, read from the data folder (comics.json, then
// store_comics.json when present): comics with
// their chapters. Read-only after loading, so shared without locks.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using ServiceJson = nlohmann::ordered_json;

struct CatalogueChapter {
  std::string id;
  std::string title;
  int pageCount = 0;
};

struct CatalogueComic {
  std::string id;
  std::string title;
  std::string author;
  std::string summary;
  std::vector<CatalogueChapter> chapters;
  ServiceJson extra;  // every field of the data file, as written
};

class Catalogue {
 public:
  // Reads <dataDir>/comics.json; false with a message when it cannot.
  bool load(const std::string& dataDir, std::string& message);

  const std::vector<CatalogueComic>& comics() const { return comics_; }
  const CatalogueComic* comic(const std::string& id) const;
  const CatalogueChapter* chapter(const std::string& comicId, const std::string& chapterId) const;
  const std::string& dataDir() const { return dataDir_; }

 private:
  std::string dataDir_;
  std::vector<CatalogueComic> comics_;
};
