#pragma once
// The record step of an archive import: the shelf entry, the import record,
// its page records and the archive's scan record, written in one store
// transaction on a context of its own.
//
// An earlier comic of the same archive is deleted in that same transaction,
// so a failed import leaves it whole; its unpack folder is removed only
// after the new records are saved.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "library/shelf/LocalBookManager.h"

struct ImportedComic {
  std::string relativePath;       // the archive's path relative to Documents
  std::string unpackFolderName;   // the GUID naming its unpack folder
  std::vector<LocalBookPageEntry> pages;
  std::int64_t modificationTimeNs = 0;  // the archive's, for its scan record
};

class ImportedComicRecorder {
 public:
  // True when an earlier comic of the archive was replaced.
  static Result<bool> record(const ImportedComic& comic);
};
