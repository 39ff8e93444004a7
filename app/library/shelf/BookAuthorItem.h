/*
 * Reads and writes one stored author record by string key. The class adds no fields of its own, so
 * a getter asks object_ at each call and a setter passes its value straight on. The accessors use
 * object_ without testing it, so an entity that may be empty has to be checked before they are
 * called.
 */
#pragma once
// An author, shared by all of the author's comics on the shelf: a typed view
// over a "BookAuthorItem" object. Business key "koluUserId". No operation
// deletes an author.

#include <optional>
#include <string>
#include <vector>

#include "store/ManagedEntity.h"

// A forward declaration is enough to declare books(), but code that calls it needs the full
// BookItem type.
class BookItem;

class BookAuthorItem : public ManagedEntity {
 public:
  static constexpr const char* kEntityName = "BookAuthorItem";
  using ManagedEntity::ManagedEntity;

  std::optional<std::string> koluUserId() const { return object_->stringForKey("koluUserId"); }
  // The result of the write is dropped here and in the other setters, so a caller gets no report
  // from them.
  void setKoluUserId(std::optional<std::string> v) { (void)object_->setString("koluUserId", std::move(v)); }
  std::optional<std::string> name() const { return object_->stringForKey("name"); }
  void setName(std::optional<std::string> v) { (void)object_->setString("name", std::move(v)); }
  std::optional<std::string> koluNickName() const { return object_->stringForKey("koluNickName"); }
  void setKoluNickName(std::optional<std::string> v) { (void)object_->setString("koluNickName", std::move(v)); }
  std::optional<std::string> cover() const { return object_->stringForKey("cover"); }
  void setCover(std::optional<std::string> v) { (void)object_->setString("cover", std::move(v)); }
  std::optional<std::string> descript() const { return object_->stringForKey("descript"); }
  void setDescript(std::optional<std::string> v) { (void)object_->setString("descript", std::move(v)); }
  std::optional<std::string> gender() const { return object_->stringForKey("gender"); }
  void setGender(std::optional<std::string> v) { (void)object_->setString("gender", std::move(v)); }
  std::optional<std::string> dravoUrl() const { return object_->stringForKey("dravoUrl"); }
  void setDravoUrl(std::optional<std::string> v) { (void)object_->setString("dravoUrl", std::move(v)); }

  std::vector<BookItem> books() const;
};
