#pragma once
// What the shelf search matches against, kept between searches: each shelf
// entry's key with the search forms of its comic's name and its author's
// nickname, in shelf order. The index is rebuilt from the store only when a
// save somewhere has changed the store since it was built, so a search typed
// letter by letter reads the shelf once and then only materialises the
// entries that match.
//
// The index describes the saved shelf: it is built and used only through a
// context without unsaved changes (the caller reads such a context's own
// view of the shelf in full instead). It keeps the entries of the context it
// was built through (the main thread's, in practice), so a search through
// that context hands back the matching entries without asking the store;
// through another living context the matches are loaded by key, and once
// that context has gone the next search rebuilds through the caller's.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "library/shelf/BookshelfItem.h"
#include "library/shelf/ShelfSearchForms.h"

class ShelfSearchIndex {
 public:
  // Reads the whole shelf in shelf order; nullopt when the store cannot be read.
  using ShelfLoader = std::function<std::optional<std::vector<BookshelfItem>>()>;

  struct Matches {
    // The matching entries in shelf order: as objects when asked through the
    // context the index was built through, else as primary keys.
    std::vector<BookshelfItem> items;
    std::vector<std::int64_t> itemKeys;
    std::uint64_t generation = 0;  // the store count the index was built at
  };

  // The entries whose name or nickname matches `needle` (lower-cased; an
  // empty one matches nothing), rebuilding the index through `loadShelf`
  // (which reads through `context`) first when the store has changed since it
  // was built. Nullopt when the shelf cannot be read. Any thread.
  std::optional<Matches> match(std::string_view needle, const std::shared_ptr<NSManagedObjectContext>& context,
                               const ShelfLoader& loadShelf, ShelfSearchForms& forms);

 private:
  struct Entry {
    BookshelfItem item;
    std::shared_ptr<const ShelfSearchForms::Forms> name;      // null: no name
    std::shared_ptr<const ShelfSearchForms::Forms> nickname;  // null: no author or no nickname
  };

  bool rebuild(const ShelfLoader& loadShelf, ShelfSearchForms& forms, std::uint64_t generation);

  std::mutex mutex_;
  std::optional<std::uint64_t> builtAt_;
  std::weak_ptr<NSManagedObjectContext> builtWith_;
  std::vector<Entry> entries_;
};
