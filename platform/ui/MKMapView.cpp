/*
 * Keeps the region of a map inside the globe, clamping each centre coordinate and each span on its
 * own.
 */
#include "ui/MKMapView.h"

#include <algorithm>

void MKMapView::setRegion(const MKCoordinateRegion& region, bool animated) {
  region_ = regionThatFits(region);
  lastChangeAnimated_ = animated;
}

MKCoordinateRegion MKMapView::regionThatFits(const MKCoordinateRegion& region) const {
  MKCoordinateRegion fitted = region;
  fitted.center.latitude = std::clamp(region.center.latitude, -90.0, 90.0);
  // Longitude is clamped, not wrapped: 190 becomes 180, not -170.
  fitted.center.longitude = std::clamp(region.center.longitude, -180.0, 180.0);
  fitted.span.latitudeDelta = std::clamp(region.span.latitudeDelta, 0.0, 180.0);
  fitted.span.longitudeDelta = std::clamp(region.span.longitudeDelta, 0.0, 360.0);
  return fitted;
}
