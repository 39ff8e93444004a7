// Measuring and drawing long texts: a word without spaces, short lines, and
// combining marks piled on one letter, of 10 KB to 10 MB, through the Core
// Text label (sizeThatFits at 300 points wide without a height limit,
// drawing a 300 x 600 label, and measuring then drawing a one-line 211 x 18
// label truncated at the tail), the plain string drawing (sizeWithFont
// constrained to 300 points wide, drawInRect of 300 x 600) and labels (one
// line of 300 x 21 and as many lines as 300 x 600 holds: sizeThatFits,
// then drawing). What shows is the same from some size on, and so should
// the cost be.
//
//   bench_text [benchmark flags]

#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include "common/CoreTextLabel.h"
#include "graphics/CGContext.h"
#include "graphics/NSStringDrawing.h"
#include "ui/UILabel.h"

namespace {

constexpr CGFloat kWidth = 300, kHeight = 600;
constexpr CGFloat kUnbounded = std::numeric_limits<float>::max();

enum TextKind { kLongWord = 0, kShortLines = 1, kMarks = 2 };

// A word of Latin letters and digits without a break opportunity, or lines
// of about 20 characters (Chinese and Latin) each ending in a newline.
std::string makeText(int kind, size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  if (kind == kLongWord) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (size_t i = 0; text.size() < bytes; ++i) text += alphabet[(i * 7) % alphabet.size()];
  } else if (kind == kShortLines) {
    for (int i = 0; text.size() < bytes; ++i) text += "第" + std::to_string(i) + "条 short line 评论\n";
  } else {
    text = "a";
    while (text.size() < bytes) text += "\xCC\x81";  // U+0301 on the one letter
  }
  return text;
}


CoreTextLabel::Ptr makeLabel(const std::string& text) {
  auto label = CoreTextLabel::create(CGRectMake(0, 0, kWidth, kHeight));
  label->setFont(UIFont::systemFontOfSize(15));
  label->setLineSpacing(4);
  label->setText(text);
  return label;
}

void LabelSizeThatFits(benchmark::State& state) {
  const std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  auto label = makeLabel(text);
  for (auto _ : state) benchmark::DoNotOptimize(label->sizeThatFits(CGSizeMake(kWidth, kUnbounded)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void LabelDraw(benchmark::State& state) {
  const std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  auto label = makeLabel(text);
  auto context = CGContext::createImageContext(label->bounds().size, false, 2);
  for (auto _ : state) label->drawLayer(*label->layer(), context);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// A Core Text label of one line truncated at the tail, as a list row's
// title: measured in its box, then drawn.
void OneLineLabelMeasureAndDraw(benchmark::State& state) {
  const std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  auto label = CoreTextLabel::create(CGRectMake(0, 0, 211, 18));
  label->setFont(UIFont::systemFontOfSize(15));
  label->setLineBreakMode(kCTLineBreakByTruncatingTail);
  label->setText(text);
  auto context = CGContext::createImageContext(label->bounds().size, false, 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(label->sizeThatFits(label->bounds().size));
    label->drawLayer(*label->layer(), context);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void StringSizeWithFont(benchmark::State& state) {
  const std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  auto font = UIFont::systemFontOfSize(15);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        NSStringDrawing::sizeWithFont(text, font, CGSizeMake(kWidth, kUnbounded), NSLineBreakByWordWrapping));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void StringDrawInRect(benchmark::State& state) {
  const std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  auto font = UIFont::systemFontOfSize(15);
  auto context = CGContext::createImageContext(CGSizeMake(kWidth, kHeight), false, 2);
  UIGraphicsPushContext(context);
  for (auto _ : state)
    NSStringDrawing::drawInRect(text, CGRectMake(0, 0, kWidth, kHeight), font, NSLineBreakByWordWrapping,
                                NSTextAlignmentLeft);
  UIGraphicsPopContext();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// A label as screens make them: one line truncated at the tail, or as many
// lines as its height holds.
UILabel::Ptr makeUILabel(const std::string& text, bool oneLine) {
  auto label = UILabel::create(CGRectMake(0, 0, kWidth, oneLine ? 21 : kHeight));
  label->setFont(UIFont::systemFontOfSize(15));
  label->setNumberOfLines(oneLine ? 1 : 0);
  label->setText(text);
  return label;
}

// Measures the label as a screen does before placing it, then draws it.
void UILabelMeasureAndDraw(benchmark::State& state) {
  const std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  const bool oneLine = state.range(2) == 1;
  auto label = makeUILabel(text, oneLine);
  auto context = CGContext::createImageContext(label->bounds().size, false, 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(label->sizeThatFits(CGSizeMake(kWidth, oneLine ? 0 : kHeight)));
    label->drawLayer(*label->layer(), context);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void textCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "bytes"});
  for (int64_t bytes : {10'000, 100'000, 1'000'000, 10'000'000}) b->Args({kLongWord, bytes});
  for (int64_t bytes : {10'000, 100'000, 1'000'000, 10'000'000}) b->Args({kShortLines, bytes});
  b->Args({kMarks, 200'000});
  b->Unit(benchmark::kMillisecond);
}

void labelCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "bytes", "one_line"});
  for (int64_t oneLine : {1, 0})
    for (int64_t kind : {kLongWord, kShortLines})
      for (int64_t bytes : {10'000, 1'000'000, 10'000'000}) b->Args({kind, bytes, oneLine});
  b->Args({kMarks, 200'000, 1});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(LabelSizeThatFits)->Apply(textCases);
BENCHMARK(LabelDraw)->Apply(textCases);
BENCHMARK(OneLineLabelMeasureAndDraw)->Apply(textCases);
BENCHMARK(StringSizeWithFont)->Apply(textCases);
BENCHMARK(StringDrawInRect)->Apply(textCases);
BENCHMARK(UILabelMeasureAndDraw)->Apply(labelCases);

}  // namespace

BENCHMARK_MAIN();
