// Tags on a comment's reply views: the comment list gives each reply a view
// holding its own copy of the reply, tags its avatar and name buttons with
// the user id and the avatar's layer with the picture address, reads them
// back on taps and image answers, and drops the views when the row is laid
// out again. Measured for one comment with 400 and with 5,000 replies: lay
// every reply out (views made, tagged and read back) and let them all end.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "QuoralSDK/Additions/NSObject+RefTag.h"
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

}  // namespace

BENCHMARK_MAIN();
