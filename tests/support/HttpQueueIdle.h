#pragma once
// Whether the shared HTTP queue has no request running and none waiting.
// A request leaves the count as its result is posted to the main run loop,
// so a caller that needs the answers handled drains the loop afterwards.

#include "net/HttpClient.h"

inline bool httpQueueIdle() {
  return HttpClient::shared().runningCount() == 0 && HttpClient::shared().waitingCount() == 0;
}
