#pragma once
// The login state that the request conventions read: the user id and token
// of the logged-in account, both empty when logged out. The app context
// installs its own provider; until then everyone is logged out.

#include <memory>
#include <string>

class LoginStateProvider {
 public:
  virtual ~LoginStateProvider() = default;
  virtual std::string userID() const = 0;
  virtual std::string userToken() const = 0;
};

class LoginState {
 public:
  // Nullptr restores the logged-out default.
  static void setProvider(std::shared_ptr<LoginStateProvider> provider);
  static std::string userID();
  static std::string userToken();
};

// A provider with fixed values (tests, and the logged-out default).
class FixedLoginState : public LoginStateProvider {
 public:
  FixedLoginState(std::string userID, std::string userToken)
      : userID_(std::move(userID)), userToken_(std::move(userToken)) {}
  std::string userID() const override { return userID_; }
  std::string userToken() const override { return userToken_; }

 private:
  std::string userID_;
  std::string userToken_;
};
