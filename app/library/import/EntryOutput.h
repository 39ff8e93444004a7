#pragma once
// Where an archive reader puts the bytes of the entry it extracts: an open
// file, at most `maxBytes`, and nothing at all until the entry's first bytes
// have passed the caller's check (a page picture's signature, say), so an
// entry refused by its start is never written nor held beyond those bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/Result.h"

// Answers whether an entry that starts with these bytes may be written. It
// sees kEntryStartBytes bytes, or the whole entry when it is shorter.
using EntryStartCheck = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

inline constexpr std::size_t kEntryStartBytes = 64;
// The error code of an entry its start check refused.
inline constexpr int kEntryRefusedCode = -6;

class EntryOutput {
 public:
  // An empty check accepts every entry.
  EntryOutput(int fd, std::uint64_t maxBytes, EntryStartCheck check = {});
  EntryOutput(const EntryOutput&) = delete;
  EntryOutput& operator=(const EntryOutput&) = delete;

  // Writes a block of the entry at `offset` (blocks come in order; a gap
  // reads as zeros). Fails past maxBytes, on a refused start or a failed write.
  Status write(const void* data, std::size_t size, std::uint64_t offset);
  // The entry has ended: a start still held is checked and written now.
  Status finish();

 private:
  Status release();

  int fd_;
  std::uint64_t maxBytes_;
  EntryStartCheck check_;
  std::vector<std::uint8_t> start_;  // the first bytes, held until checked
  bool released_ = false;
};
