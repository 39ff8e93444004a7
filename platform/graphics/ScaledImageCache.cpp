/*
 * Finds a shrunk bitmap by source address and size, or filters one down with cairo and keeps it. A
 * list in order of use owns the entries, a map points into it, and a byte total is checked against
 * the limit; one mutex guards all three. Entries hold their source weakly, so the cache never
 * keeps a source alive, and those whose source is gone leave at the next trim or when their key is
 * asked for again.
 */
#include "graphics/ScaledImageCache.h"

#include <cairo.h>

#include <list>
#include <map>
#include <mutex>
#include <tuple>

struct ScaledImageCache::Impl {
  struct Entry {
    std::weak_ptr<const CGImage> source;
    const CGImage* key = nullptr;
    int width = 0, height = 0;
    CGImageRef scaled;
    // Four bytes a pixel: 400 x 600 counts as 960,000 bytes.
    size_t bytes() const { return size_t(width) * size_t(height) * 4; }
  };
  using Key = std::tuple<const CGImage*, int, int>;

  mutable std::mutex mutex;
  std::list<Entry> entries;  // most recently used first
  // List iterators stay valid when other entries are added, moved or erased, so these hold until
  // their own entry goes.
  std::map<Key, std::list<Entry>::iterator> index;
  size_t limit = 48u << 20;
  size_t bytes = 0;

  // The entry must leave the list last, since the total and the map key are read from it.
  void erase(std::list<Entry>::iterator it) {
    bytes -= it->bytes();
    index.erase(Key{it->key, it->width, it->height});
    entries.erase(it);
  }
  // Drops entries whose source is gone, then the least recently used until
  // the budget holds.
  void trim() {
    for (auto it = entries.begin(); it != entries.end();) {
      // Taken before the erase, which invalidates the current iterator.
      auto next = std::next(it);
      if (it->source.expired()) erase(it);
      it = next;
    }
    while (bytes > limit && !entries.empty()) erase(std::prev(entries.end()));
  }
};

namespace {
CGImageRef filterDown(const CGImage& source, int width, int height) {
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(target);
    return nullptr;
  }
  // Wraps the source's pixels without copying them; they are only read, so casting away const
  // changes nothing.
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(source.pixels())), CAIRO_FORMAT_ARGB32, source.width(),
      source.height(), source.bytesPerRow());
  cairo_t* cr = cairo_create(target);
  // Maps the source onto the target: 1600 x 2400 to 400 x 600 scales by 0.25 each way.
  cairo_scale(cr, double(width) / source.width(), double(height) / source.height());
  cairo_set_source_surface(cr, s, 0, 0);
  // Samples past the border repeat the edge pixels; otherwise transparent ones would blend into
  // the edges.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  cairo_surface_flush(target);
  const int stride = cairo_image_surface_get_stride(target);
  const unsigned char* data = cairo_image_surface_get_data(target);
  // Rows are copied one by one because cairo's stride may be wider than the pixels in a row.
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    std::copy(row, row + width, pixels.begin() + size_t(y) * size_t(width));
  }
  cairo_surface_destroy(target);
  return CGImage::create(width, height, std::move(pixels), source.hasAlpha());
}
}  // namespace

ScaledImageCache& ScaledImageCache::shared() {
  static auto* cache = new ScaledImageCache();
  return *cache;
}

ScaledImageCache::ScaledImageCache() : impl_(std::make_unique<Impl>()) {}
ScaledImageCache::~ScaledImageCache() = default;

CGImageRef ScaledImageCache::scaled(const CGImageRef& source, int width, int height) {
  // One smaller side is enough: a 1600 x 2400 source is still filtered for 1600 x 1200.
  if (!source || width < 1 || height < 1 || (width >= source->width() && height >= source->height())) return nullptr;
  const Impl::Key key{source.get(), width, height};
  {
    std::lock_guard lock(impl_->mutex);
    if (auto found = impl_->index.find(key); found != impl_->index.end()) {
      auto it = found->second;
      // The same address may now belong to a newer bitmap.
      if (it->source.lock() == source) {
        impl_->entries.splice(impl_->entries.begin(), impl_->entries, it);
        return it->scaled;
      }
      impl_->erase(it);
    }
  }
  // Runs unlocked, so other threads can use the cache meanwhile. Two threads may then filter the
  // same size; the later one replaces the earlier entry below.
  CGImageRef result = filterDown(*source, width, height);
  if (!result) return nullptr;
  std::lock_guard lock(impl_->mutex);
  Impl::Entry entry{source, source.get(), width, height, result};
  if (entry.bytes() > impl_->limit) return result;  // too big to keep: used once
  if (auto found = impl_->index.find(key); found != impl_->index.end()) impl_->erase(found->second);
  impl_->entries.push_front(std::move(entry));
  impl_->index[key] = impl_->entries.begin();
  impl_->bytes += impl_->entries.front().bytes();
  // The new entry is at the front and fits the limit alone, so evicting from the back never
  // reaches it.
  impl_->trim();
  return result;
}

void ScaledImageCache::setByteLimit(size_t bytes) {
  std::lock_guard lock(impl_->mutex);
  // A limit of 0 empties the cache, and later results are returned without being kept.
  impl_->limit = bytes;
  impl_->trim();
}

size_t ScaledImageCache::byteLimit() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->limit;
}

size_t ScaledImageCache::byteCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bytes;
}

size_t ScaledImageCache::entryCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->entries.size();
}

void ScaledImageCache::removeAll() {
  std::lock_guard lock(impl_->mutex);
  while (!impl_->entries.empty()) impl_->erase(impl_->entries.begin());
}
