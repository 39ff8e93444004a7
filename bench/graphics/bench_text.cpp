// Measuring and drawing long texts: a word without spaces, short lines, and
// combining marks piled on one letter, of 10 KB to 10 MB, through the Core
// Text label (sizeThatFits at 300 points wide without a height limit,
// drawing a 300 x 600 label, and measuring then drawing a one-line 211 x 18
// label truncated at the tail), the plain string drawing (sizeWithFont
// constrained to 300 points wide, and in 300 x 600; drawInRect of
// 300 x 600), labels (one line of 300 x 21 and as many lines as 300 x 600
// holds: sizeThatFits, then drawing) and a text view (set the text, draw
// the middle of it). What shows is the same from some size on, and so
// should the cost be.
//
//   bench_text [benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <string>

#include "common/CoreTextLabel.h"
#include "graphics/CGContext.h"
#include "graphics/NSStringDrawing.h"
#include "ui/UILabel.h"
#include "ui/UITextView.h"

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

// Makes the text one not measured before: the plain string drawing keeps
// its last few layouts, and a figure of a layout taken from them would say
// nothing of what a new text costs.
void freshen(std::string& text, size_t& round) {
  const std::string mark = std::to_string(round++ % 100000000);
  text.replace(0, std::min(mark.size(), text.size()), mark.substr(0, std::min(mark.size(), text.size())));
}

// Measures a new text each round, 300 points wide and `height` high.
void measureFreshTexts(benchmark::State& state, CGFloat height) {
  std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  auto font = UIFont::systemFontOfSize(15);
  size_t round = 0;
  for (auto _ : state) {
    freshen(text, round);
    benchmark::DoNotOptimize(
        NSStringDrawing::sizeWithFont(text, font, CGSizeMake(kWidth, height), NSLineBreakByWordWrapping));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void StringSizeWithFont(benchmark::State& state) { measureFreshTexts(state, kUnbounded); }

// Bounded: in the 300 x 600 box.
void StringSizeWithFontInBox(benchmark::State& state) { measureFreshTexts(state, kHeight); }

void StringDrawInRect(benchmark::State& state) {
  std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  auto font = UIFont::systemFontOfSize(15);
  auto context = CGContext::createImageContext(CGSizeMake(kWidth, kHeight), false, 2);
  UIGraphicsPushContext(context);
  size_t round = 0;
  for (auto _ : state) {
    freshen(text, round);
    NSStringDrawing::drawInRect(text, CGRectMake(0, 0, kWidth, kHeight), font, NSLineBreakByWordWrapping,
                                NSTextAlignmentLeft);
  }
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

// Measures the label as a screen does before placing it, then draws it:
// each time with a text it has not shown before (fresh: 1, as a new
// screen's label; setting the text is not timed), or the same label again
// (fresh: 0, a redraw).
void UILabelMeasureAndDraw(benchmark::State& state) {
  std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  const bool oneLine = state.range(2) == 1;
  const bool fresh = state.range(3) == 1;
  auto label = makeUILabel(text, oneLine);
  auto context = CGContext::createImageContext(label->bounds().size, false, 2);
  size_t round = 0;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      freshen(text, round);
      label->setText(text);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(label->sizeThatFits(CGSizeMake(kWidth, oneLine ? 0 : kHeight)));
    label->drawLayer(*label->layer(), context);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// A 300 x 460 text view that is set a text it has not shown before, lays
// it out (its content size) and draws the screenful in the middle of what
// it scrolls over. Setting the text is timed: it measures the text.
void UITextViewLayoutAndDraw(benchmark::State& state) {
  std::string text = makeText(int(state.range(0)), size_t(state.range(1)));
  auto view = UITextView::create(CGRectMake(0, 0, kWidth, 460));
  view->setFont(UIFont::systemFontOfSize(15));
  view->setEditable(false);
  auto context = CGContext::createImageContext(view->bounds().size, false, 2);
  size_t round = 0;
  for (auto _ : state) {
    freshen(text, round);
    view->setText(text);
    view->setContentOffset(CGPointMake(0, std::max<CGFloat>(0, (view->contentSize().height - 460) / 2)));
    view->drawLayer(*view->layer(), context);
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
  b->ArgNames({"kind", "bytes", "one_line", "fresh"});
  for (int64_t fresh : {1, 0})
    for (int64_t oneLine : {1, 0})
      for (int64_t kind : {kLongWord, kShortLines})
        for (int64_t bytes : {10'000, 1'000'000, 10'000'000}) b->Args({kind, bytes, oneLine, fresh});
  b->Args({kMarks, 200'000, 1, 1});
  b->Unit(benchmark::kMillisecond);
}

void textViewCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "bytes"});
  for (int64_t kind : {kLongWord, kShortLines})
    for (int64_t bytes : {10'000, 1'000'000, 10'000'000}) b->Args({kind, bytes});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(LabelSizeThatFits)->Apply(textCases);
BENCHMARK(LabelDraw)->Apply(textCases);
BENCHMARK(OneLineLabelMeasureAndDraw)->Apply(textCases);
BENCHMARK(StringSizeWithFont)->Apply(textCases);
BENCHMARK(StringSizeWithFontInBox)->Apply(textCases);
BENCHMARK(StringDrawInRect)->Apply(textCases);
BENCHMARK(UILabelMeasureAndDraw)->Apply(labelCases);
BENCHMARK(UITextViewLayoutAndDraw)->Apply(textViewCases);

}  // namespace

BENCHMARK_MAIN();
