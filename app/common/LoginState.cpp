/*
 * Answers for the user id and token through whichever provider is installed, a mutex guarding the
 * pointer to it.
 */
#include "common/LoginState.h"

#include <mutex>

namespace {

std::mutex& providerLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<LoginStateProvider>& currentProvider() {
  static std::shared_ptr<LoginStateProvider> provider;
  return provider;
}

// Copies the pointer under the lock, so the provider is asked outside it and stays alive even if
// setProvider replaces it meanwhile.
std::shared_ptr<LoginStateProvider> provider() {
  std::lock_guard<std::mutex> guard(providerLock());
  return currentProvider();
}

}  // namespace

void LoginState::setProvider(std::shared_ptr<LoginStateProvider> newProvider) {
  std::lock_guard<std::mutex> guard(providerLock());
  currentProvider() = std::move(newProvider);
}

std::string LoginState::userID() {
  auto current = provider();
  return current ? current->userID() : std::string();
}

std::string LoginState::userToken() {
  auto current = provider();
  return current ? current->userToken() : std::string();
}
