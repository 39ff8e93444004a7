#pragma once
// Fitting a map to its annotations.

#include "ui/MKMapView.h"

namespace MKMapViewMKMapViewAdditions {

// Nothing without annotations. Otherwise the region around every
// annotation: centred on the bounding box (its latitude raised by 0.007),
// spanning 1.1 times each extent but at least 0.01 degrees, as the map
// fits it, set with the given animation.
void zoomToFitMapAnnotationsAnimated(MKMapView& map, bool animated);

}  // namespace MKMapViewMKMapViewAdditions
