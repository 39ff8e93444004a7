// Plain text from 256 KiB of service text: markup that never closes ("<a",
// "</", "<!", "<body" repeated), bare "&" for the reference decoder, and a
// page of ordinary markup. Goal: each under 20 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "QuoralSDK/Additions/NSString+HTML.h"

namespace {

constexpr std::size_t kBytes = 256 * 1024;

std::string repeated(const std::string& piece) {
  std::string out;
  out.reserve(kBytes + piece.size());
  while (out.size() < kBytes) out += piece;
  return out;
}

// A comic's page as the web host serves it: head, styles and scripts, then
// chapters, comments with inline markup, references and Chinese text.
std::string page() {
  std::string body;
  int n = 0;
  while (body.size() < kBytes) {
    body += "<div class=\"comment\" id=\"c" + std::to_string(n) +
            "\"><p>第" + std::to_string(n) +
            "话 &ldquo;星河茶馆&rdquo; &amp; <b>机关</b>少年<br/>\n"
            "  <a href=\"/comic/" + std::to_string(n) +
            "?from=list&amp;page=2\">阅读</a> &#20013;&#x6587; &nbsp;</p>\n"
            "<!-- reply box <form> --><span class=\"time\">2013-05-0" + std::to_string(n % 9) +
            "</span><ul><li>one</li><li>two</li></ul></div>\n";
    ++n;
  }
  return "<!DOCTYPE html><html><head><title>星河茶馆</title><style>p{margin:0}</style>"
         "<script>var a = 1 < 2 && 3 > 2;</script></head><body>\n" +
         body + "</body></html>";
}

void BM_Convert(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto plain = NSStringHTML::stringByConvertingHTMLToPlainText(text);
    benchmark::DoNotOptimize(plain);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Decode(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto plain = NSStringHTML::stringByDecodingHTMLEntities(text);
    benchmark::DoNotOptimize(plain);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(BM_Convert, open_tags, repeated("<a"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, closing_tags, repeated("</"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, declarations, repeated("<!"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, body_tags, repeated("<body"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, ampersands, repeated("&"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, page, page())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, ampersands, repeated("&"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
