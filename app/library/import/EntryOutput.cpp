/*
 * Writes one entry's bytes to a descriptor at given offsets, within a size bound, and can hold
 * back the beginning until a check has judged it. While a check is pending, write() gathers the
 * start in memory; release() runs the check and flushes the start, triggered by the first write
 * that reaches its end or by finish() for shorter entries.
 */
#include "library/import/EntryOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
bool writeAllAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    // May write fewer bytes than asked, so the loop advances by what was accepted.
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}
}  // namespace

// released_ looks at the member because the parameter has been moved from, so check_ must be
// declared before it.
EntryOutput::EntryOutput(int fd, std::uint64_t maxBytes, EntryStartCheck check)
    : fd_(fd), maxBytes_(maxBytes), check_(std::move(check)), released_(!check_) {}

Status EntryOutput::write(const void* data, std::size_t size, std::uint64_t offset) {
  // The second test catches a sum that wraps around and would look small.
  if (offset + size > maxBytes_ || offset + size < offset) {
    return Error::make("archive", -2, "entry exceeds the size limit");
  }
  auto bytes = static_cast<const std::uint8_t*>(data);
  if (!released_) {
    // Only the missing part of the start is held; the rest goes to the file
    // once the start is accepted.
    if (offset < kEntryStartBytes) {
      // If the start were 16 bytes, 10 bytes at offset 8 would put 8 into start_ and leave 2 for
      // offset 16.
      const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(offset + size, kEntryStartBytes));
      if (start_.size() < end) start_.resize(end, 0);
      std::copy(bytes, bytes + (end - offset), start_.begin() + static_cast<std::ptrdiff_t>(offset));
      const std::size_t taken = end - static_cast<std::size_t>(offset);
      bytes += taken;
      size -= taken;
      offset += taken;
    }
    if (offset < kEntryStartBytes) return Status::success();
    start_.resize(kEntryStartBytes, 0);  // a gap before the end of the start reads as zeros
    if (Status released = release(); !released) return released;
  }
  if (size > 0 && !writeAllAt(fd_, bytes, size, offset)) {
    return Error::make("io", errno, "cannot write extracted entry");
  }
  return Status::success();
}

Status EntryOutput::finish() { return released_ ? Status::success() : release(); }

Status EntryOutput::release() {
  // Set before the check so that it runs at most once, even when it refuses.
  released_ = true;
  if (!check_(start_.data(), start_.size())) {
    return Error::make("archive", kEntryRefusedCode, "entry refused by its first bytes");
  }
  if (!writeAllAt(fd_, start_.data(), start_.size(), 0)) {
    return Error::make("io", errno, "cannot write extracted entry");
  }
  start_.clear();
  start_.shrink_to_fit();
  return Status::success();
}
