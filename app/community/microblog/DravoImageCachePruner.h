#pragma once
// Prunes the folder of the feed's pictures down to the pictures a feed
// still holds. Only regular files lying directly in the folder are ever
// deleted: links (whatever they point at), sub-folders and other entries
// are left alone, and a kept picture's partial ".cache" file survives with
// it, since its picture view may be writing it at the same time.

#include <set>
#include <string>

class DravoImageCachePruner {
 public:
  // Deletes every regular file of `folder` whose name is neither one of
  // `keepKeys` nor such a key followed by ".cache". Errors (a folder that
  // is missing, a file that went away meanwhile) are ignored. Returns the
  // number of files deleted.
  static int prune(const std::string& folder, const std::set<std::string>& keepKeys);
};
