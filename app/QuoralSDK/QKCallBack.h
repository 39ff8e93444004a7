#pragma once
// A plain holder of an action and the target it is meant for (not retained).

#include <functional>
#include <memory>

class QKCallBack {
 public:
  std::function<void()> callAction;
  std::weak_ptr<void> callDel;
};
