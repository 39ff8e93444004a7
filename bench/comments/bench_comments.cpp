// Tags on a comment's reply views: the comment list gives each reply a view
// holding its own copy of the reply, tags its avatar and name buttons with
// the user id and the avatar's layer with the picture address, reads them
// back on taps and image answers, and drops the views when the row is laid
// out again. Measured for one comment with 400 and with 5,000 replies: lay
// every reply out (views made, tagged and read back) and let them all end.
//
// OpenCommentWithReplies/N: the comment list opened on a page whose first
// comment has N replies (800 and 5,000), served by a loopback server in the
// process: the answer read, the rows inserted and the first screen laid
// out, as a user opening the list waits for it.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "community/comments/CommentViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"
#include "net/NetworkMonitor.h"
#include "ui/UIScreen.h"
#include "foundation/Types.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace {

// The views of one laid-out reply: its holder and the subviews it fills.
std::shared_ptr<UIView> tagReplyView(int index) {
  auto view = UIView::create(CGRectMake(0, index * 60.0, 240, 60));
  auto avatar = UIButton::buttonWithType(UIButtonTypeCustom);
  auto name = UIButton::buttonWithType(UIButtonTypeCustom);
  view->addSubview(avatar);
  view->addSubview(name);
  view->addSubview(UILabel::create(CGRectMake(40, 20, 200, 30)));
  view->addSubview(UILabel::create(CGRectMake(160, 0, 80, 20)));
  const std::string userId = std::to_string(100000 + index);
  NSObjectRefTag::setStrongRefTag(view, std::make_shared<Json>(Json{{"comment_id", index}, {"kolu_user_id", userId}}));
  NSObjectRefTag::setStrongRefTag(avatar, std::make_shared<std::string>(userId));
  NSObjectRefTag::setStrongRefTag(name, std::make_shared<std::string>(userId));
  NSObjectRefTag::setStrongRefTag(avatar->layer(),
                                  std::make_shared<std::string>("http://img.example/avatar/" + userId + ".jpg"));
  return view;
}

void ReplyViewsTaggedReadAndEnded(benchmark::State& state) {
  const int replies = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::shared_ptr<UIView>> views;
    views.reserve(static_cast<std::size_t>(replies));
    for (int i = 0; i < replies; ++i) views.push_back(tagReplyView(i));
    std::size_t found = 0;
    for (const auto& view : views) {
      if (NSObjectRefTag::strongRefTagAs<Json>(view)) ++found;
    }
    benchmark::DoNotOptimize(found);
    views.clear();  // every reply view and its subviews end here
  }
  state.SetItemsProcessed(state.iterations() * replies);
}
BENCHMARK(ReplyViewsTaggedReadAndEnded)->Arg(400)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// A list page of ten comments, the first with `replies` replies.
std::string listPage(int replies) {
  Json comments = Json::array();
  for (int c = 0; c < 10; ++c) {
    Json comment{{"comment_id", 5000 + c}, {"kolu_user_id", "9100" + std::to_string(c)}, {"nickname", "读者"},
                 {"content", "这一话太燃了！"}, {"create_time", 1700000000}, {"floor", 10 - c}};
    if (c == 0) {
      Json list = Json::array();
      for (int i = 1; i <= replies; ++i) {
        std::string text = "第" + std::to_string(i) + "条回复";
        if (i % 3 == 0) text += "：同感，这一话的分镜和节奏都很好，期待下一话";
        list.push_back(Json{{"comment_id", 700000 + i}, {"kolu_user_id", "92000"}, {"nickname", "读者"},
                            {"content", text}, {"create_time", 1700000000 + i}});
      }
      comment["reply_list"] = list;
    }
    comments.push_back(comment);
  }
  return Json{{"result", {{"code", 1}, {"pages", {{"total", 10}, {"page", 1}, {"size", 10}}}}}, {"comment", comments}}
      .dump();
}

// Serves listPage(N) for the list of comic "N" on a loopback port.
class ListServer {
 public:
  ListServer() {
    server_.Get(R"(/qz/getComicCommentListHtml/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string prefix = "/qz/getComicCommentListHtml/";
      const std::string rest = req.path.substr(prefix.size());
      const auto slash = rest.find('/');
      const std::string comic = rest.substr(slash + 1, rest.find('/', slash + 1) - slash - 1);
      res.set_content(page(std::atoi(comic.c_str())), "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ListServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  const std::string& page(int replies) {
    std::lock_guard lock(mutex_);
    auto& body = pages_[replies];
    if (body.empty()) body = listPage(replies);
    return body;
  }
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<int, std::string> pages_;
};

ListServer& listServer() {
  static ListServer* server = [] {
    std::string home = (std::filesystem::temp_directory_path() / "kl-bench-comments-XXXXXX").string();
    if (!mkdtemp(home.data())) std::abort();
    (void)Sandbox::setHome(home);
    NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
    auto* made = new ListServer();  // ends with the process
    const std::string host = "127.0.0.1:" + std::to_string(made->port());
    NSBundle::mainBundle().setSettingsOverrides(
        Json{{"KLApiHost", host}, {"KLStatisticsHost", "127.0.0.1:9"}, {"KLWebHost", "127.0.0.1:9"}});
    NSRunLoop::main().bindToCurrentThread();
    NetworkMonitor::shared().setStatus(NetworkStatus::ReachableViaWiFi);
    return made;
  }();
  return *server;
}

void OpenCommentWithReplies(benchmark::State& state) {
  listServer();
  const std::string comic = std::to_string(state.range(0));
  std::size_t rows = 0;
  for (auto _ : state) {
    auto list = CommentViewController::initWithBookId(comic, "漫画", "1", false);
    list->view()->setFrame(UIScreen::mainScreen().bounds());
    if (!NSRunLoop::main().runUntil([&] { return !list->isRequesting(); }, 30)) std::abort();
    auto table = list->commentListView();
    table->layoutIfNeeded();
    rows = table->visibleCells().size();
    benchmark::DoNotOptimize(rows);
    state.PauseTiming();
    if (list->comments().size() != 10) std::abort();
    list.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(OpenCommentWithReplies)->Arg(800)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
