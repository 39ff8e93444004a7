/*
 * Starts the catalogue's requests and then the library's; a layer with nothing registered is
 * skipped without holding back the other.
 */
#include "shell/PreRequestManager.h"

#include "shell/CatalogueServices.h"
#include "shell/LibraryServices.h"

std::shared_ptr<PreRequestManager> PreRequestManager::sharedManager() {
  static const std::shared_ptr<PreRequestManager> shared = std::make_shared<PreRequestManager>();
  return shared;
}

void PreRequestManager::performPreRequest() {
  if (auto catalogue = CatalogueServices::shared()) {
    catalogue->requestColumn();
    catalogue->preRequestHotKeys();
  }
  if (auto library = LibraryServices::shared()) library->preRequestRemoteData();
}
