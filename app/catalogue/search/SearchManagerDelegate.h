#pragma once
// Who hears about the hot-word requests of the search store (the plaza
// channel). Not retained by the manager.

class SearchManagerDelegate {
 public:
  virtual ~SearchManagerDelegate() = default;
  // A hot-word request is about to start.
  virtual void onSearchHotKeyBeforeRequest() = 0;
  // It failed (network error or an unusable reply); the words stay.
  virtual void onSearchHotFaild() = 0;
  // It was answered (the words are new) or cancelled.
  virtual void onSearchHotKeyResponse() = 0;
};
