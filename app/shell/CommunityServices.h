#pragma once
// What the shell asks of the community features: the boutique and plaza
// channels and the folder of the feed's pictures, which the software
// settings clear. The wiring registers the community's implementation at
// start-up; with none registered the channels are null and the folder empty.

#include <memory>
#include <string>

#include "common/ServiceRegistry.h"
#include "ui/UIViewController.h"

class CommunityServices {
 public:
  virtual ~CommunityServices() = default;

  // Channels 1 and 3 of the root screen.
  virtual UIViewController::Ptr boutiqueChannel() = 0;
  virtual UIViewController::Ptr plazaChannel() = 0;
  // Full path of "ImageCache/Dravo" under Caches, created when missing.
  virtual std::string dravoImageCachePath() = 0;

  static std::shared_ptr<CommunityServices> shared() { return ServiceRegistry<CommunityServices>::get(); }
  static void setShared(std::shared_ptr<CommunityServices> community) {
    ServiceRegistry<CommunityServices>::set(std::move(community));
  }
};
