#pragma once
// The reply parser of a request of the in-house request layer. The base
// parser accepts every reply and keeps nothing; derived parsers read the
// reply text into their own fields.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QKActionRequest;

class QKActionParser {
 public:
  using Ptr = std::shared_ptr<QKActionParser>;
  // Makes a new parser of a given class (the request's "parse class").
  using Factory = std::function<Ptr()>;
  template <class T>
  static Factory classFactory() {
    return [] { return std::make_shared<T>(); };
  }

  QKActionParser() = default;
  virtual ~QKActionParser() = default;
  void initParse(int parseType) { parseType_ = parseType; }

  int parseType() const { return parseType_; }
  // The request that owns this parser (not retained).
  std::shared_ptr<QKActionRequest> busi() const { return busi_.lock(); }
  void setBusi(std::weak_ptr<QKActionRequest> request) { busi_ = std::move(request); }

  // Reads a reply text (nullopt: no text); answers whether it was taken.
  virtual bool parse(const std::optional<std::string>& text);

 private:
  int parseType_ = 0;
  std::weak_ptr<QKActionRequest> busi_;
};
