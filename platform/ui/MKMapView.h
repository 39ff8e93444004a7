#pragma once
// The map view stand-in: a model of what the map shows, its region and its
// annotations. There are no map tiles here; a region is kept as set, after
// regionThatFits has brought it within the globe.

#include <vector>

#include "services/CLLocationManager.h"

struct MKCoordinateSpan {
  double latitudeDelta = 0;
  double longitudeDelta = 0;
  bool operator==(const MKCoordinateSpan&) const = default;
};

struct MKCoordinateRegion {
  CLLocationCoordinate2D center;
  MKCoordinateSpan span;
  bool operator==(const MKCoordinateRegion&) const = default;
};

struct MKPointAnnotation {
  CLLocationCoordinate2D coordinate;
};

class MKMapView {
 public:
  const MKCoordinateRegion& region() const { return region_; }
  void setRegion(const MKCoordinateRegion& region, bool animated);
  // Whether the last region change was animated.
  bool lastRegionChangeAnimated() const { return lastChangeAnimated_; }
  // The region the map can show for `region`: the centre within the globe,
  // spans of at most 180 and 360 degrees.
  MKCoordinateRegion regionThatFits(const MKCoordinateRegion& region) const;

  const std::vector<MKPointAnnotation>& annotations() const { return annotations_; }
  void addAnnotation(const MKPointAnnotation& annotation) { annotations_.push_back(annotation); }
  void removeAllAnnotations() { annotations_.clear(); }

 private:
  MKCoordinateRegion region_{{0, 0}, {180, 360}};
  bool lastChangeAnimated_ = false;
  std::vector<MKPointAnnotation> annotations_;
};
