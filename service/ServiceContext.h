#pragma once
// What every route group shares: the ports of the roles, the sample
// catalogue, the in-memory store of accounts, shelves and histories, and
// the generated images.

#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "Catalogue.h"
#include "CommentBoard.h"
#include "ImageFactory.h"
#include "MemoryStore.h"

enum class ServiceRole { Api = 0, Statistics, Web, DravoOpenApi, Analytics };
inline constexpr std::size_t kServiceRoleCount = 5;

// "api", "statistics", "web", "dravo", "analytics".
const char* serviceRoleName(ServiceRole role);

struct ServiceContext {
  std::array<int, kServiceRoleCount> ports{};
  Catalogue catalogue;
  MemoryStore store;
  // The comics' comments; the one source of every comment count.
  CommentBoard comments{catalogue, store};
  ImageFactory images;
  // The number of comments a Dravo post has now (set by the Dravo role when
  // it is made): the boutique feed counts a post's comments with it, so
  // that comments added there show in the feed.
  std::function<int(const std::string& postId)> dravoCommentCount;
  std::atomic<bool> stopping{false};

  int port(ServiceRole role) const { return ports[static_cast<std::size_t>(role)]; }
  // "127.0.0.1:PORT"
  std::string hostOf(ServiceRole role) const;
  // "http://127.0.0.1:PORT"
  std::string baseUrlOf(ServiceRole role) const { return "http://" + hostOf(role); }
};
