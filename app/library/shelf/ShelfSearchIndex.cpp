#include "library/shelf/ShelfSearchIndex.h"

#include "library/shelf/BookAuthorItem.h"
#include "library/shelf/BookItem.h"
#include "store/StoreGeneration.h"

std::optional<ShelfSearchIndex::Matches> ShelfSearchIndex::match(
    std::string_view needle, const std::shared_ptr<NSManagedObjectContext>& context, const ShelfLoader& loadShelf,
    ShelfSearchForms& forms) {
  std::lock_guard lock(mutex_);
  // Read before loading: a save that lands during the load moves the count
  // past the one noted, so the next search rebuilds.
  const auto generation = StoreGeneration::current();
  // Entries kept from a context that has gone are of no use: read the shelf
  // again through the caller's context.
  if (builtAt_ != generation || builtWith_.expired()) {
    if (!rebuild(loadShelf, forms, generation)) return std::nullopt;
    builtWith_ = context;
  }
  Matches found;
  found.generation = *builtAt_;
  if (needle.empty()) return found;  // an empty text would match every name; it matches nothing
  const bool sameContext = builtWith_.lock() == context;
  for (const auto& entry : entries_) {
    if ((entry.name && ShelfSearchForms::contains(*entry.name, needle)) ||
        (entry.nickname && ShelfSearchForms::contains(*entry.nickname, needle))) {
      if (sameContext) {
        found.items.push_back(entry.item);
      } else {
        found.itemKeys.push_back(entry.item.object()->primaryKey());
      }
    }
  }
  return found;
}

bool ShelfSearchIndex::rebuild(const ShelfLoader& loadShelf, ShelfSearchForms& forms, std::uint64_t generation) {
  builtAt_.reset();
  builtWith_.reset();
  entries_.clear();
  auto items = loadShelf();
  if (!items) return false;
  entries_.reserve(items->size());
  for (const auto& item : *items) {
    auto book = item.bookItem();
    if (!book) continue;  // an entry without its book is never found
    Entry entry;
    entry.item = item;
    if (auto name = book.name(); name && !name->empty()) entry.name = forms.formsOf(*name);
    auto author = book.inAuthorItem();
    if (auto nickname = author ? author.koluNickName() : std::nullopt; nickname && !nickname->empty()) {
      entry.nickname = forms.formsOf(*nickname);
    }
    entries_.push_back(std::move(entry));
  }
  builtAt_ = generation;
  return true;
}
