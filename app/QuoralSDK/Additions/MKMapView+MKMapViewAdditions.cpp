/*
 * Grows a bounding box over the annotations' coordinates and derives the region to show from it.
 */
#include "QuoralSDK/Additions/MKMapView+MKMapViewAdditions.h"

#include <algorithm>

namespace MKMapViewMKMapViewAdditions {

void zoomToFitMapAnnotationsAnimated(MKMapView& map, bool animated) {
  const auto& annotations = map.annotations();
  if (annotations.empty()) return;
  // Each edge starts at the opposite limit, so the first annotation replaces all four.
  double top = -90, bottom = 90, left = 180, right = -180;
  for (const auto& annotation : annotations) {
    top = std::max(top, annotation.coordinate.latitude);
    bottom = std::min(bottom, annotation.coordinate.latitude);
    left = std::min(left, annotation.coordinate.longitude);
    right = std::max(right, annotation.coordinate.longitude);
  }
  MKCoordinateRegion region;
  // Latitudes 10 and 20 give a centre of 15.007 and a span of 11.
  region.center.latitude = top - (top - bottom) * 0.5 + 0.007;
  region.center.longitude = left + (right - left) * 0.5;
  region.span.latitudeDelta = std::max(0.01, (top - bottom) * 1.1);
  region.span.longitudeDelta = std::max(0.01, (right - left) * 1.1);
  map.setRegion(map.regionThatFits(region), animated);
}

}  // namespace MKMapViewMKMapViewAdditions
