#pragma once
// Explicit results for expected failures (I/O, parse, network, store).

#include <optional>
#include <string>
#include <utility>
#include <variant>

struct Error {
  std::string domain;   // "NSURLErrorDomain", "store", "io", ...
  int code = 0;
  std::string message;

  static Error make(std::string domain, int code, std::string message) {
    return Error{std::move(domain), code, std::move(message)};
  }
};

// Either a value or an Error. Move-friendly; test with ok() or operator bool.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}          // NOLINT: implicit on purpose
  Result(Error error) : state_(std::move(error)) {}      // NOLINT: implicit on purpose

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T valueOr(T fallback) const { return ok() ? std::get<T>(state_) : std::move(fallback); }

  const Error& error() const { return std::get<Error>(state_); }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, Error> state_;
};

// A result with no value: success or an Error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}      // NOLINT: implicit on purpose
  static Status success() { return Status(); }

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};
