/*
 * Paints a vertical two-colour gradient over the view's bounds, its colours picked by the
 * selection style. It draws through cairo directly, so drawRect itself handles the context's
 * alpha, the clip and the pattern's lifetime. Style none leaves the view unpainted.
 */
#include "ui/UITableViewCellSelectedBackground.h"

#include "graphics/CGContext.h"

UITableViewCellSelectedBackground::UITableViewCellSelectedBackground() : UIView(CGRectZero) {
  setUserInteractionEnabled(false);
}

void UITableViewCellSelectedBackground::setSelectionStyle(UITableViewCellSelectionStyle style) {
  if (style_ == style) return;
  style_ = style;
  setNeedsDisplay();
}

// Styles other than grey get the blue pair.
UIColor::Ptr UITableViewCellSelectedBackground::topColor(UITableViewCellSelectionStyle style) {
  return style == UITableViewCellSelectionStyleGray ? UIColor::colorWithWhite(0.73, 1)
                                                    : UIColor::colorWithRGBA(0.02, 0.55, 0.96, 1);
}

UIColor::Ptr UITableViewCellSelectedBackground::bottomColor(UITableViewCellSelectionStyle style) {
  return style == UITableViewCellSelectionStyleGray ? UIColor::colorWithWhite(0.58, 1)
                                                    : UIColor::colorWithRGBA(0.01, 0.37, 0.9, 1);
}

void UITableViewCellSelectedBackground::drawRect(CGRect) {
  auto c = UIGraphicsGetCurrentContext();
  if (!c || style_ == UITableViewCellSelectionStyleNone) return;
  const CGRect b = bounds();
  const auto top = topColor(style_), bottom = bottomColor(style_);
  cairo_t* cr = c->cairo();
  // Both ends share x = 0, so the colour changes with y alone.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, b.origin.y, 0, CGRectGetMaxY(b));
  cairo_pattern_add_color_stop_rgba(gradient, 0, top->red(), top->green(), top->blue(), top->alpha());
  cairo_pattern_add_color_stop_rgba(gradient, 1, bottom->red(), bottom->green(), bottom->blue(), bottom->alpha());
  cairo_save(cr);
  // Drops a path left by earlier drawing, which would otherwise become part of the clip.
  cairo_new_path(cr);
  cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
  cairo_clip(cr);
  cairo_set_source(cr, gradient);
  // Painting past the CGContext functions skips their alpha handling, so the context's alpha is
  // applied here.
  cairo_paint_with_alpha(cr, c->state().alpha);
  cairo_restore(cr);
  // cairo_set_source took its own reference; this releases the one from creation.
  cairo_pattern_destroy(gradient);
}
