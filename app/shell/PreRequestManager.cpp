#include "shell/PreRequestManager.h"

#include "catalogue/search/SearchManager.h"
#include "catalogue/store/ColumnManager.h"
#include "library/shelf/BookshelfManager.h"

std::shared_ptr<PreRequestManager> PreRequestManager::sharedManager() {
  static const std::shared_ptr<PreRequestManager> shared = std::make_shared<PreRequestManager>();
  return shared;
}

void PreRequestManager::performPreRequest() {
  ColumnManager::sharedManager()->requestColumn();
  SearchManager::sharedManager()->preRequestHotKeys();
  BookshelfManager::sharedManager()->preRequestRemoteData();
}
