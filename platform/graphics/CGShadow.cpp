#include "graphics/CGShadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool CGShadowStyle::visible() const { return color && color->alpha() > 0; }

namespace {

// One box pass along rows (horizontal) or columns of an 8-bit plane.
void boxPass(uint8_t* data, int width, int height, int stride, int step, int half, bool horizontal) {
  const int lines = horizontal ? height : width;
  const int length = horizontal ? width : height;
  const int along = horizontal ? step : stride;
  const int across = horizontal ? stride : step;
  const int window = 2 * half + 1;
  std::vector<uint8_t> line(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    uint8_t* base = data + size_t(l) * size_t(across);
    for (int i = 0; i < length; ++i) line[size_t(i)] = base[size_t(i) * size_t(along)];
    int sum = 0;
    // Outside the plane counts as transparent.
    for (int i = -half; i <= half; ++i) sum += (i >= 0 && i < length) ? line[size_t(i)] : 0;
    for (int i = 0; i < length; ++i) {
      base[size_t(i) * size_t(along)] = uint8_t((sum + window / 2) / window);
      const int out = i - half, in = i + half + 1;
      if (out >= 0) sum -= line[size_t(out)];
      if (in < length) sum += line[size_t(in)];
    }
  }
}

}  // namespace

void CGShadowBlurSurface(cairo_surface_t* surface, double radius) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
  const int half = int(std::lround(radius / 2));
  if (half <= 0) return;
  cairo_surface_flush(surface);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data || w <= 0 || h <= 0) return;
  if (format == CAIRO_FORMAT_A8) {
    for (int pass = 0; pass < 3; ++pass) {
      boxPass(data, w, h, stride, 1, half, true);
      boxPass(data, w, h, stride, 1, half, false);
    }
  } else if (format == CAIRO_FORMAT_ARGB32) {
    // Premultiplied channels blur independently, each byte of the pixel in turn.
    for (int channel = 0; channel < 4; ++channel)
      for (int pass = 0; pass < 3; ++pass) {
        boxPass(data + channel, w, h, stride, 4, half, true);
        boxPass(data + channel, w, h, stride, 4, half, false);
      }
  }
  cairo_surface_mark_dirty(surface);
}

void CGContextDrawWithShadow(const CGContextRef& context, const CGShadowStyle& shadow, CGRect inkBounds,
                             const std::function<void()>& draw) {
  if (!context) return;
  if (!shadow.visible() || CGRectIsEmpty(inkBounds)) {
    draw();
    return;
  }
  cairo_t* cr = context->cairo();

  // The drawing goes into a group limited to its ink bounds (in device pixels).
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, inkBounds.origin.x, inkBounds.origin.y, inkBounds.size.width, inkBounds.size.height);
  cairo_clip(cr);
  cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
  draw();
  cairo_pattern_t* ink = cairo_pop_group(cr);
  cairo_restore(cr);

  cairo_surface_t* inkSurface = nullptr;
  if (cairo_pattern_get_surface(ink, &inkSurface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(inkSurface) != CAIRO_SURFACE_TYPE_IMAGE) {
    cairo_set_source(cr, ink);
    cairo_paint(cr);
    cairo_pattern_destroy(ink);
    return;
  }
  cairo_surface_flush(inkSurface);
  double groupDx = 0, groupDy = 0;
  cairo_surface_get_device_offset(inkSurface, &groupDx, &groupDy);
  const int w = cairo_image_surface_get_width(inkSurface), h = cairo_image_surface_get_height(inkSurface);

  // The blur radius and offset in device pixels (the offset keeps its
  // direction in user space, so a turned view turns its shadow with it).
  double ox = shadow.offset.width, oy = shadow.offset.height;
  cairo_user_to_device_distance(cr, &ox, &oy);
  double rx = shadow.blur, ry = 0;
  cairo_user_to_device_distance(cr, &rx, &ry);
  const double radius = std::hypot(rx, ry);
  const int pad = int(std::ceil(radius * 1.5)) + 1;

  // The mask: the ink's alpha with room around it for the blur.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w + 2 * pad, h + 2 * pad);
  if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS && w > 0 && h > 0) {
    cairo_t* mc = cairo_create(mask);
    // The ink surface carries its device offset; undo it so pixel (0,0) lands at (pad, pad).
    cairo_surface_set_device_offset(inkSurface, 0, 0);
    cairo_set_source_surface(mc, inkSurface, pad, pad);
    cairo_set_operator(mc, CAIRO_OPERATOR_SOURCE);
    cairo_paint(mc);
    cairo_destroy(mc);
    cairo_surface_set_device_offset(inkSurface, groupDx, groupDy);
    if (radius > 0) CGShadowBlurSurface(mask, radius);

    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, shadow.color->red(), shadow.color->green(), shadow.color->blue(),
                          shadow.color->alpha());
    // Group pixel (0,0) is device (-groupDx, -groupDy).
    cairo_mask_surface(cr, mask, -groupDx - pad + ox, -groupDy - pad + oy);
    cairo_restore(cr);
  }
  cairo_surface_destroy(mask);

  cairo_set_source(cr, ink);
  cairo_paint(cr);
  cairo_pattern_destroy(ink);
}
