#include "community/share/SharePlatformListViewController.h"

SharePlatformListViewController::SharePlatformListViewController() : StatisticsViewController("") {}

SharePlatformListViewController::Ptr SharePlatformListViewController::initWithPrevViewController(
    std::weak_ptr<UIViewController> prevVC) {
  auto sheet = std::make_shared<SharePlatformListViewController>();
  sheet->prevVC_ = std::move(prevVC);
  return sheet;
}
