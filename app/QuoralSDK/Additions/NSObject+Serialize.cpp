/*
 * Stores one object's JSON state in a file, inside a small marked archive, and reads it back by
 * key. Reading checks file, marker, top object and key in turn and gives nullptr at the first that
 * fails.
 */
#include "QuoralSDK/Additions/NSObject+Serialize.h"

#include "foundation/JsonReading.h"
#include "foundation/NSFileManager.h"

namespace NSObjectSerialize {
namespace {

constexpr char kArchiverKey[] = "$archiver";
constexpr char kArchiverName[] = "NSKeyedArchiver";
constexpr char kTopKey[] = "$top";

}  // namespace

bool serializeObjectToFile(const Serializable& object, const std::string& path, const std::string& key) {
  // Built anew on each write, so states saved earlier in this file under other keys are not
  // carried over.
  Json archive{{kArchiverKey, kArchiverName}, {kTopKey, Json::object()}};
  archive[kTopKey][key] = object.encodeWithCoder();
  return NSFileManager::defaultManager().writeAtomically(path, archive.dump()).ok();
}

std::unique_ptr<Json> archivedState(const std::string& path, const std::string& key) {
  auto bytes = NSFileManager::defaultManager().contentsAtPath(path);
  if (!bytes) return nullptr;
  Json archive = JsonReading::parse(bytes->begin(), bytes->end());
  if (!archive.is_object() || archive.value(kArchiverKey, Json()) != kArchiverName) return nullptr;
  const auto top = archive.find(kTopKey);
  if (top == archive.end() || !top->is_object()) return nullptr;
  const auto state = top->find(key);
  if (state == top->end()) return nullptr;
  return std::make_unique<Json>(*state);
}

}  // namespace NSObjectSerialize
