// The Dravo open API (under /2/): the OAuth 2 authorization page and token
// exchange, and the comment and repost endpoints of the boutique feed; also
// the network's avatars (/avatar/<uid>.jpg) and plain user pages (/u/<id>).
//
// Sample posts: kPostWith25Comments, kPostWith2Comments and
// kPostWithoutComments (any other post starts with the two sample comments).
// The commenters' names carry HTML entities and some are verified (type 0:
// the yellow badge, any other type: the blue one).
//
// Access tokens last "expires_in" seconds. With a state file (--state) the
// tokens (as digests, with their expiry), the posts' comments and the id
// counter are kept there as they are made, so a restart changes nothing for
// a logged-in reader. A token unknown here is refused with
// "invalid_access_token" (21332), one past its expiry with "expired_token"
// (21327).
//
// Test routes: /test/dravo_grant?uid=U&token=T[&expires_in=S] makes T a
// valid access token of U (S seconds, by default as long as a login's; 0 or
// less: already expired); /test/dravo_requests (and /clear) lists the open-API, avatar and
// user-page requests with their headers and query pairs in wire order. The
// switch "dravo_next" (/test/switch on the API role) makes the next open-API
// answer an error reply ("error") or a body that is not JSON ("garbage").
//
// The authorization page is a sign-in form; any account and password sign in
// the demo reader: it redirects to the redirect URI with a one-time code and
// the "state" it was given. The code buys an access token that is also the
// reader's comic-service token.
// The open-API endpoints take that token as "access_token" in the query
// (POST parameters travel in the query too) and answer in the network's
// shapes; error replies carry "error" and "error_code".

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "DemoAccount.h"
#include "FormDecoding.h"
#include "JsonReply.h"
#include "RequestLog.h"
#include "Routes.h"
#include "WebPages.h"

namespace {

constexpr char kCreatedAt[] = "Sat Mar 02 20:30:00 +0800 2013";
constexpr char kPostWith25Comments[] = "3551000000000025";
constexpr char kPostWith2Comments[] = "3551000000000002";
constexpr char kPostWithoutComments[] = "3551000000000000";
// How long a login's access token lasts, in seconds.
constexpr long long kTokenLifetime = 157679999;
// Documents of the state file.
const std::string kDravoTokensDocument = "dravo/tokens";
const std::string kDravoCountersDocument = "dravo/counters";
const std::string kDravoCommentsPrefix = "dravo/comments/";

// Commenters of the long sample thread: names with entities, both kinds of
// verified users and plain ones.
struct SampleDravoUser {
  const char* uid;
  const char* name;
  bool verified;
  int verifiedType;
};
constexpr SampleDravoUser kSampleUsers[] = {
    {"2001000101", "漫画迷", false, -1},
    {"2001000102", "追更小队", true, 0},
    {"2001000103", "Tom &amp; Jerry", true, 220},
    {"2001000104", "&lt;画师&gt;小林", false, -1},
    {"2001000105", "&quot;夜猫子&quot;", true, 2},
};

struct Grant {
  std::string clientId;
  std::string redirectUri;
};

// An access token as kept: its reader and when it expires.
struct DravoTokenRecord {
  std::string uid;
  long long expiresAt = 0;
};

// What a presented access token is worth.
struct TokenCheck {
  enum Kind { Valid, Unknown, Expired } kind = Unknown;
  std::string uid;
};

class DravoState {
 public:
  std::string issueCode(Grant grant) {
    std::lock_guard lock(mutex_);
    std::string code = randomHex();
    codes_[code] = std::move(grant);
    return code;
  }
  // The grant of an unused code; the code is spent either way.
  std::optional<Grant> spendCode(const std::string& code) {
    std::lock_guard lock(mutex_);
    auto found = codes_.find(code);
    if (found == codes_.end()) return std::nullopt;
    Grant grant = found->second;
    codes_.erase(found);
    return grant;
  }
  void addToken(const std::string& token, const std::string& uid, long long lifetime) {
    std::lock_guard lock(mutex_);
    tokens_[MemoryStore::digestOf(token)] = DravoTokenRecord{uid, now() + lifetime};
    ServiceJson kept = ServiceJson::array();
    for (const auto& [digest, record] : tokens_)
      kept.push_back({{"token_sha256", digest}, {"uid", record.uid}, {"expires_at", record.expiresAt}});
    context_.store.keepDocument(kDravoTokensDocument, kept);
  }
  TokenCheck checkToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    auto found = tokens_.find(MemoryStore::digestOf(token));
    if (found == tokens_.end()) return {};
    return TokenCheck{found->second.expiresAt <= now() ? TokenCheck::Expired : TokenCheck::Valid, found->second.uid};
  }

  // Comments of a post, newest first; two sample comments to begin with.
  ServiceJson comments(const std::string& statusId) {
    std::lock_guard lock(mutex_);
    return ServiceJson(commentsLocked(statusId));
  }
  // How many comments() would answer, without making a thread.
  int commentCount(const std::string& statusId) {
    std::lock_guard lock(mutex_);
    if (auto found = comments_.find(statusId); found != comments_.end()) return static_cast<int>(found->second.size());
    return statusId == kPostWithoutComments ? 0 : statusId == kPostWith25Comments ? 25 : 2;
  }
  ServiceJson addComment(const std::string& statusId, const std::string& text, const std::string& uid) {
    std::lock_guard lock(mutex_);
    auto& list = commentsLocked(statusId);
    ServiceJson comment =
        makeComment(nextId_++, text, userLocked(uid, uid == kDemoUid ? kDemoName : "Reader " + uid), statusId);
    list.insert(list.begin(), comment);
    context_.store.keepDocument(kDravoCommentsPrefix + statusId, ServiceJson(list));
    keepCounters();
    return comment;
  }
  long long nextId() {
    std::lock_guard lock(mutex_);
    const long long id = nextId_++;
    keepCounters();
    return id;
  }

  // Avatars are served by this role itself ("http://HOST/avatar/<uid>.jpg");
  // its port is known only once the servers are bound. What the state file
  // kept comes back at once.
  explicit DravoState(ServiceContext& context) : context_(context) {
    for (const auto& [name, document] : context.store.keptDocuments("dravo/")) {
      if (name == kDravoTokensDocument && document.is_array()) {
        for (const auto& token : document) {
          if (!token.is_object() || token.value("token_sha256", "").empty()) continue;
          tokens_[token.value("token_sha256", "")] = DravoTokenRecord{token.value("uid", ""), token.value("expires_at", 0LL)};
        }
      } else if (name == kDravoCountersDocument && document.is_object()) {
        nextId_ = std::max(nextId_, document.value("next_id", nextId_));
      } else if (name.starts_with(kDravoCommentsPrefix) && document.is_array()) {
        comments_[name.substr(kDravoCommentsPrefix.size())].assign(document.begin(), document.end());
      }
    }
  }
  ServiceJson user(const std::string& uid, const std::string& name, bool verified = false, int verifiedType = -1) {
    std::lock_guard lock(mutex_);
    return userLocked(uid, name, verified, verifiedType);
  }

 private:
  ServiceJson userLocked(const std::string& uid, const std::string& name, bool verified = false,
                         int verifiedType = -1) const {
    ServiceJson user{{"id", std::stoll(uid)},
                     {"idstr", uid},
                     {"screen_name", name},
                     {"name", name},
                     {"profile_image_url", context_.baseUrlOf(ServiceRole::DravoOpenApi) + "/avatar/" + uid + ".jpg"},
                     {"verified", verified}};
    if (verified) user["verified_type"] = verifiedType;
    return user;
  }
  static ServiceJson makeComment(long long id, const std::string& text, ServiceJson user,
                                 const std::string& statusId) {
    return ServiceJson{{"created_at", kCreatedAt},
                       {"id", id},
                       {"idstr", std::to_string(id)},
                       {"text", text},
                       {"source", "KoluLumeta"},
                       {"user", std::move(user)},
                       {"status", {{"id", statusId}, {"idstr", statusId}}}};
  }
  ServiceJson sampleComment(std::size_t index, const std::string& text, const std::string& statusId) {
    const SampleDravoUser& who = kSampleUsers[index % std::size(kSampleUsers)];
    return makeComment(nextId_++, text, userLocked(who.uid, who.name, who.verified, who.verifiedType), statusId);
  }
  std::vector<ServiceJson>& commentsLocked(const std::string& statusId) {
    auto found = comments_.find(statusId);
    if (found != comments_.end()) return found->second;
    auto& list = comments_[statusId];
    if (statusId == kPostWithoutComments) return list;
    if (statusId == kPostWith25Comments) {
      // Newest first: "第25楼" heads the thread, "第1楼" ends it.
      static const char* kTexts[] = {"这一话太好看了！", "坐等更新", "画风越来越好了",
                                     "<b>加粗</b>不会变粗 &amp; 实体照原样", "前排围观"};
      for (int floor = 25; floor >= 1; --floor) {
        list.push_back(sampleComment(static_cast<std::size_t>(floor),
                                     "第" + std::to_string(floor) + "楼：" + kTexts[floor % 5], statusId));
      }
      return list;
    }
    list.push_back(sampleComment(0, "这一话太好看了！", statusId));
    list.push_back(sampleComment(1, "坐等更新", statusId));
    return list;
  }
  static long long now() { return static_cast<long long>(std::time(nullptr)); }
  void keepCounters() { context_.store.keepDocument(kDravoCountersDocument, ServiceJson{{"next_id", nextId_}}); }
  static std::string randomHex() {
    static std::random_device device;
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 32; ++i) text.push_back(digits[device() % 16]);
    return text;
  }

  std::mutex mutex_;
  std::map<std::string, Grant> codes_;
  // By the token's digest.
  std::map<std::string, DravoTokenRecord> tokens_;
  std::map<std::string, std::vector<ServiceJson>> comments_;
  long long nextId_ = 3550000000000001;
  ServiceContext& context_;
};

// What the Dravo role received, for the tests.
RequestLog& dravoLog() {
  static RequestLog* log = new RequestLog();
  return *log;
}

void logDravoRequest(const httplib::Request& req) {
  ServiceJson entry = RequestLog::entryOf(req);
  const std::string& target = RecordingServer::requestTarget();
  entry["target"] = target;
  const auto question = target.find('?');
  entry["query"] = FormDecoding::pairs(question == std::string::npos ? "" : target.substr(question + 1));
  dravoLog().add(std::move(entry));
}

// The test switch "dravo_next": answers the request in its place (once) and
// says so.
bool answeredByDravoSwitch(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  const std::string mode = context.store.switchValue("dravo_next");
  if (mode.empty()) return false;
  context.store.setSwitch("dravo_next", "");
  if (mode == "error") {
    res.status = 400;
    res.set_content(ServiceJson{{"request", req.path}, {"error_code", 20019}, {"error", "repeat content!"}}.dump(),
                    "application/json");
  } else {
    res.set_content("<html><body>service busy</body></html>", "text/html");
  }
  return true;
}

// Text safe inside an HTML page.
std::string escapeDravoHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

void sendError(httplib::Response& res, const httplib::Request& req, int status, const std::string& error,
               int errorCode) {
  sendJson(res, ServiceJson{{"request", req.path}, {"error_code", errorCode}, {"error", error}}, status);
}

// The text of "%XX" escapes for a redirect query.
std::string escapeQueryValue(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

bool isHttpUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// The reader behind "access_token", or an error reply already sent.
std::optional<std::string> authorizedUid(DravoState& state, const httplib::Request& req, httplib::Response& res) {
  const std::string token = req.get_param_value("access_token");
  if (token.empty()) {
    sendError(res, req, 403, "source paramter(appkey) is missing", 10006);
    return std::nullopt;
  }
  const TokenCheck check = state.checkToken(token);
  if (check.kind == TokenCheck::Unknown) sendError(res, req, 401, "invalid_access_token", 21332);
  if (check.kind == TokenCheck::Expired) sendError(res, req, 401, "expired_token", 21327);
  if (check.kind != TokenCheck::Valid) return std::nullopt;
  return check.uid;
}


RequestLog& authorizeLog() {
  static RequestLog log;
  return log;
}

// Where the authorization sends the reader back: with a code, or with the
// refusal; the "state" it was given goes back unchanged.
std::string redirectLocation(DravoState& state, const httplib::Request& req, bool deny) {
  const std::string redirectUri = req.get_param_value("redirect_uri");
  std::string location = redirectUri + (redirectUri.find('?') == std::string::npos ? "?" : "&");
  if (deny) {
    location += "error_uri=" + escapeQueryValue("/2/oauth2/authorize") + "&error=access_denied&error_description=" +
                escapeQueryValue("user denied your request.") + "&error_code=21330";
  } else {
    location += "code=" + state.issueCode(Grant{req.get_param_value("client_id"), redirectUri});
  }
  if (req.has_param("state")) location += "&state=" + escapeQueryValue(req.get_param_value("state"));
  return location;
}

// The sign-in page of the open platform (its own light look, whatever the
// client's skin).
std::string authorizePage(const httplib::Request& req, const std::string& notice) {
  std::string hidden;
  std::string denyQuery = "deny=1";
  for (const char* name : {"client_id", "response_type", "redirect_uri", "state", "display"}) {
    if (!req.has_param(name)) continue;
    const std::string value = req.get_param_value(name);
    hidden += std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + WebPages::htmlEscape(value) + "\">";
    denyQuery += std::string("&") + name + "=" + escapeQueryValue(value);
  }
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Dravo 授权</title><style>"
         "body { margin: 0; background: #ffffff; color: #333333; font-size: 15px }"
         ".top { background: #e8541e; color: #ffffff; padding: 10px 16px; font-size: 18px; font-weight: bold }"
         ".box { padding: 12px 16px } .app { margin: 4px 0 12px 0 }"
         ".notice { color: #d32f2f; margin: 0 0 8px 0 }"
         "label { display: block; margin: 10px 0 4px 0; color: #666666 }"
         "input#userId, input#passwd { width: 270px; font-size: 16px; padding: 8px; border: 1px solid #cccccc;"
         "  border-radius: 4px; background: #fafafa }"
         "input#authorize { display: block; width: 268px; margin: 18px 0 10px 0; padding: 10px; font-size: 17px;"
         "  color: #ffffff; background: #e8541e; border: 0; border-radius: 4px }"
         ".deny { text-align: center } .deny a { color: #888888 }"
         "</style></head><body><div class=\"top\">Dravo</div><div class=\"box\">"
         "<p class=\"app\">KoluLumeta 请求访问你的 Dravo 帐号（昵称、头像、发表评论）。</p>" +
         (notice.empty() ? "" : "<p class=\"notice\">" + WebPages::htmlEscape(notice) + "</p>") +
         "<form method=\"post\" action=\"/2/oauth2/authorize\">" + hidden +
         "<label for=\"userId\">帐号</label><input id=\"userId\" name=\"userId\" type=\"text\">"
         "<label for=\"passwd\">密码</label><input id=\"passwd\" name=\"passwd\" type=\"password\">"
         "<input id=\"authorize\" type=\"submit\" value=\"授权\"></form>"
         "<p class=\"deny\"><a id=\"deny\" href=\"/2/oauth2/authorize?" + WebPages::htmlEscape(denyQuery) +
         "\">取消</a></p></div></body></html>";
}
}  // namespace

void addDravoRoutes(RecordingServer& server, ServiceContext& context) {
  auto state = std::make_shared<DravoState>(context);
  context.dravoCommentCount = [state](const std::string& postId) { return state->commentCount(postId); };

  // /avatar/<uid>.jpg: a small picture per user.
  server.Get(R"(/avatar/([0-9]{1,20})\.jpg)", [](const httplib::Request& req, httplib::Response& res) {
    logDravoRequest(req);
    const auto jpeg = ImageFactory::drawJpeg(100, 100, static_cast<unsigned>(std::stoull(req.matches[1]) % 9973), 2, 80);
    if (!jpeg) {
      res.status = 500;
      return;
    }
    res.set_content(*jpeg, "image/jpeg");
  });

  // /u/<id>: the user's page, whatever the id (it is only shown back).
  server.Get(R"(/u/(.+))", [](const httplib::Request& req, httplib::Response& res) {
    logDravoRequest(req);
    const std::string id = escapeDravoHtml(req.matches[1]);
    res.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>用户 " + id +
                        " 的主页</title></head>\n<body><p>Dravo 用户 " + id + "</p></body></html>\n",
                    "text/html; charset=utf-8");
  });

  server.Get("/test/dravo_grant", [state](const httplib::Request& req, httplib::Response& res) {
    long long lifetime = kTokenLifetime;
    if (req.has_param("expires_in")) lifetime = std::atoll(req.get_param_value("expires_in").c_str());
    state->addToken(req.get_param_value("token"), req.get_param_value("uid"), lifetime);
    res.set_content(R"({"ok":true})", "application/json");
  });
  server.Get("/test/dravo_requests", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(dravoLog().entries().dump(), "application/json");
  });
  server.Get("/test/dravo_requests/clear", [](const httplib::Request&, httplib::Response& res) {
    dravoLog().clear();
    res.set_content(R"({"ok":true})", "application/json");
  });

  server.Get("/2/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"result":true})", "application/json");
  });

  // GET /2/oauth2/authorize?client_id=K&response_type=code&redirect_uri=U[&state=S][&deny=1]
  // The sign-in page: a form of account and password that posts to the same
  // address, and a link that refuses. With deny=1 it redirects with the
  // refusal at once. Test switch "dravo_authorize_mode": "link" shows a link
  // to the granting redirect instead of the form; "instant" redirects at once.
  server.Get("/2/oauth2/authorize", [state, &context](const httplib::Request& req, httplib::Response& res) {
    const std::string clientId = req.get_param_value("client_id");
    const std::string redirectUri = req.get_param_value("redirect_uri");
    if (clientId.empty() || !isHttpUrl(redirectUri) || req.get_param_value("response_type") != "code") {
      sendError(res, req, 400, "invalid_request", 21323);
      return;
    }
    const std::string mode = context.store.switchValue("dravo_authorize_mode");
    const bool deny = req.get_param_value("deny") == "1";
    if (deny || mode == "instant" || mode == "link") {
      const std::string location = redirectLocation(*state, req, deny);
      if (mode == "link" && !deny) {
        res.set_content("<html><head><title>Dravo 授权</title></head><body><p>KoluLumeta 请求访问你的 Dravo 帐号。</p>"
                        "<a href=\"" + WebPages::htmlEscape(location) + "\">授权</a></body></html>",
                        "text/html; charset=utf-8");
        return;
      }
      res.status = 302;
      res.set_header("Location", location);
      return;
    }
    res.set_content(authorizePage(req, ""), "text/html; charset=utf-8");
  });

  // POST /2/oauth2/authorize (the sign-in form): account "userId" and
  // "passwd" with the grant's fields; redirects with a code when both are
  // given, else shows the form again with a notice. Recorded for
  // /test/dravo_authorize_requests (fields in wire order; clear with ?clear=1).
  server.Post("/2/oauth2/authorize", [state](const httplib::Request& request, httplib::Response& res) {
    ServiceJson entry = RequestLog::entryOf(request, "form", false);
    authorizeLog().add(std::move(entry));
    // The form's fields read as parameters (the first of each name).
    httplib::Request req = request;
    for (const auto& pair : FormDecoding::pairs(request.body)) {
      const std::string name = pair[0].get<std::string>();
      if (!req.has_param(name)) req.params.emplace(name, pair[1].get<std::string>());
    }
    const std::string clientId = req.get_param_value("client_id");
    const std::string redirectUri = req.get_param_value("redirect_uri");
    if (clientId.empty() || !isHttpUrl(redirectUri) || req.get_param_value("response_type") != "code") {
      sendError(res, req, 400, "invalid_request", 21323);
      return;
    }
    if (req.get_param_value("userId").empty() || req.get_param_value("passwd").empty()) {
      res.set_content(authorizePage(req, "请输入帐号和密码"), "text/html; charset=utf-8");
      return;
    }
    res.status = 302;
    res.set_header("Location", redirectLocation(*state, req, false));
  });
  server.Get("/test/dravo_authorize_requests", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(authorizeLog().entries().dump(), "application/json");
    if (req.get_param_value("clear") == "1") authorizeLog().clear();
  });

  // POST /2/oauth2/access_token?client_id&client_secret&grant_type=authorization_code&redirect_uri&code
  server.Post("/2/oauth2/access_token", [state, &context](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("grant_type") != "authorization_code") {
      sendError(res, req, 400, "unsupported_grant_type", 21329);
      return;
    }
    if (req.get_param_value("client_secret").empty()) {
      sendError(res, req, 401, "invalid_client", 21324);
      return;
    }
    auto grant = state->spendCode(req.get_param_value("code"));
    if (!grant || grant->clientId != req.get_param_value("client_id") ||
        grant->redirectUri != req.get_param_value("redirect_uri")) {
      sendError(res, req, 400, "invalid_grant", 21325);
      return;
    }
    const ServiceAccount account = context.store.signIn(kDemoUid, kDemoName);
    state->addToken(account.token, account.uid, kTokenLifetime);
    sendJson(res, ServiceJson{{"access_token", account.token},
                              {"remind_in", std::to_string(kTokenLifetime)},
                              {"expires_in", kTokenLifetime},
                              {"uid", account.uid}});
  });

  // /2/comments/show.json?access_token&id=STATUS[&page=P&count=C]
  server.Get("/2/comments/show.json", [state, &context](const httplib::Request& req, httplib::Response& res) {
    logDravoRequest(req);
    if (answeredByDravoSwitch(context, req, res) || !authorizedUid(*state, req, res)) return;
    const std::string statusId = req.get_param_value("id");
    if (statusId.empty()) {
      sendError(res, req, 400, "miss required parameter (id)", 10016);
      return;
    }
    const ServiceJson all = state->comments(statusId);
    int count = 50;
    int page = 1;
    try {
      if (req.has_param("count")) count = std::clamp(std::stoi(req.get_param_value("count")), 1, 200);
      if (req.has_param("page")) page = std::max(1, std::stoi(req.get_param_value("page")));
    } catch (...) {
    }
    ServiceJson pageComments = ServiceJson::array();
    const std::size_t first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(count);
    for (std::size_t i = first; i < all.size() && i < first + static_cast<std::size_t>(count); ++i) {
      pageComments.push_back(all[i]);
    }
    sendJson(res, ServiceJson{{"comments", pageComments},
                              {"previous_cursor", 0},
                              {"next_cursor", 0},
                              {"total_number", all.size()}});
  });

  // POST /2/comments/create.json?access_token&id=STATUS&comment=TEXT
  server.Post("/2/comments/create.json", [state, &context](const httplib::Request& req, httplib::Response& res) {
    logDravoRequest(req);
    if (answeredByDravoSwitch(context, req, res)) return;
    auto uid = authorizedUid(*state, req, res);
    if (!uid) return;
    const std::string statusId = req.get_param_value("id");
    const std::string text = req.get_param_value("comment");
    if (statusId.empty() || text.empty()) {
      sendError(res, req, 400, "miss required parameter (id, comment)", 10016);
      return;
    }
    sendJson(res, state->addComment(statusId, text, *uid));
  });

  // POST /2/statuses/repost.json?access_token&id=STATUS[&status=TEXT][&is_comment=0|1|2|3]
  server.Post("/2/statuses/repost.json", [state, &context](const httplib::Request& req, httplib::Response& res) {
    logDravoRequest(req);
    if (answeredByDravoSwitch(context, req, res)) return;
    auto uid = authorizedUid(*state, req, res);
    if (!uid) return;
    const std::string statusId = req.get_param_value("id");
    if (statusId.empty()) {
      sendError(res, req, 400, "miss required parameter (id)", 10016);
      return;
    }
    std::string text = req.get_param_value("status");
    if (text.empty()) text = "转发微博";
    const std::string isComment = req.get_param_value("is_comment");
    if (isComment == "1" || isComment == "3") state->addComment(statusId, text, *uid);
    const long long id = state->nextId();
    sendJson(res, ServiceJson{{"created_at", kCreatedAt},
                              {"id", id},
                              {"idstr", std::to_string(id)},
                              {"text", text},
                              {"source", "KoluLumeta"},
                              {"user", state->user(*uid, *uid == kDemoUid ? kDemoName : "Reader " + *uid)},
                              {"retweeted_status", {{"id", statusId}, {"idstr", statusId}}}});
  });
}
