// Measuring post texts for cell heights: 200 post-length texts (60 to 180
// characters of mixed Chinese and Latin) measured at a width of 300 points
// with the Core Text label's sizeThatFits, and the same texts with the
// stand-in's plain sizeWithFont, in one run (compare-sizewithfont.sh prints
// the ratio of the medians).

#include <benchmark/benchmark.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/CoreTextLabel.h"
#include "graphics/NSStringDrawing.h"

namespace {

constexpr CGFloat kWidth = 300;
constexpr int kTexts = 200;

const std::vector<std::string>& posts() {
  static const std::vector<std::string> texts = [] {
    const std::vector<std::string> pieces = {"今天", "更新", "漫画", "好看", "哈哈", "第", "话", "主角", "终于", "出场",
                                             "了", "，", "。", "！", "太", "感人", "期待", "下一", "话", "作者",
                                             " update ", "LOL", " 2026 ", "@朋友 ", "#话题# ", "http://t.cn/x"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> length(60, 180);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::vector<std::string> out;
    for (int i = 0; i < kTexts; ++i) {
      std::string text;
      const int target = length(rng);
      for (int chars = 0; chars < target;) {
        const auto& piece = pieces[pick(rng)];
        text += piece;
        chars += static_cast<int>(piece.size() / 3 + (piece.size() % 3));
      }
      out.push_back(std::move(text));
    }
    return out;
  }();
  return texts;
}

void CoreTextLabelSizeThatFits(benchmark::State& state) {
  auto label = CoreTextLabel::create(CGRectMake(0, 0, kWidth, 20));
  label->setFont(UIFont::systemFontOfSize(15));
  label->setLineSpacing(4);
  const CGSize limit = CGSizeMake(kWidth, std::numeric_limits<float>::max());
  for (auto _ : state) {
    for (const auto& text : posts()) {
      label->setText(text);
      benchmark::DoNotOptimize(label->sizeThatFits(limit));
    }
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(CoreTextLabelSizeThatFits)->Unit(benchmark::kMillisecond);

void PlainSizeWithFont(benchmark::State& state) {
  auto font = UIFont::systemFontOfSize(15);
  const CGSize limit = CGSizeMake(kWidth, std::numeric_limits<float>::max());
  for (auto _ : state) {
    for (const auto& text : posts()) benchmark::DoNotOptimize(NSStringDrawing::sizeWithFont(text, font, limit));
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(PlainSizeWithFont)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
