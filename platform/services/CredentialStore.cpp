/*
 * Keeps each JSON item in a file of its own, named by the MD5 digest of its key. setItem() writes
 * and syncs a temporary file and then renames it over the target, so item() finds either the old
 * content or the new, not a half-written mix.
 */
#include "CredentialStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "foundation/Crypto.h"
#include "foundation/JsonReading.h"
#include "foundation/NSFileManager.h"
#include "foundation/Sandbox.h"

CredentialStore& CredentialStore::sharedStore() {
  static auto* store = new CredentialStore();
  return *store;
}

std::string CredentialStore::pathForKey(const std::string& key) {
  return NSFileManager::join(Sandbox::credentialsPath(), Crypto::md5Hex(key) + ".json");
}

Status CredentialStore::setItem(const std::string& key, const Json& value) {
  const std::string path = pathForKey(key);
  // The random suffix keeps two writers of one key apart. The temporary file shares the target's
  // directory because rename cannot cross file systems.
  const std::string temp = path + ".tmp-" + Crypto::randomHex(6);
  const std::string text = value.dump();
  // O_EXCL with 0600 at creation: the secret is never readable by others,
  // not even for a moment.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Error::make("io", errno, "cannot create credential file");
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    // Copied before unlink can change errno.
    const int error = errno;
    ::unlink(temp.c_str());
    return Error::make("io", error, "cannot write credential file");
  }
  return Status::success();
}

std::optional<Json> CredentialStore::item(const std::string& key) const {
  auto bytes = NSFileManager::defaultManager().contentsAtPath(pathForKey(key));
  if (!bytes) return std::nullopt;
  Json value = JsonReading::parse(bytes->begin(), bytes->end());
  if (value.is_discarded()) return std::nullopt;
  return value;
}

Status CredentialStore::removeItem(const std::string& key) {
  // A file that is already gone counts as removed, so removing an item twice succeeds.
  if (::unlink(pathForKey(key).c_str()) != 0 && errno != ENOENT) {
    return Error::make("io", errno, "cannot remove credential file");
  }
  return Status::success();
}
