// Our record reader and writer against RapidJSON's bare DOM parse of the same
// bytes: reading and writing should stay within about twice the bare parse.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/json_value.hpp"
#include "store/record_json.hpp"

namespace {

// Fills every context field, including a nested item. The title contains a three-byte UTF-8
// sequence, so both the readers and the writers handle non-ASCII strings.
Span make_span(int i) {
  Span s;
  s.id = "0b7c4d2e-8f1a-4c3b-9d2e-" + std::to_string(100000000000 + i);
  s.subject = "web:github.com/acme/tool";
  s.kind = SpanKind::web;
  s.app = "Browser";
  s.bundleId = "browser.exe";
  s.title = "Fix the thing \xe2\x80\xa6 Pull Request #" + std::to_string(i);
  s.context.category = "code";
  s.context.web = WebContext{.url = "https://github.com/acme/tool/pull/" + std::to_string(i),
                             .site = "github",
                             .workspace = "acme",
                             .project = "tool",
                             .item = WebItem{.type = "pull-request", .key = std::to_string(i), .title = "Fix"}};
  s.context.label = "acme/tool";
  s.browser = true;
  // Spans start one minute apart; the LL suffix keeps the offset arithmetic in 64 bits.
  s.startedAt = 1767225600000 + i * 60000LL;
  s.endedAt = s.startedAt + 45000;
  return s;
}

// Builds 5,000 sessions of six parts, each carrying make_span's full web context. They are
// serialised with the store's own writer, so BM_Write can require byte-for-byte equality.
std::string outbox_text() {
  std::vector<Session> list;
  for (int i = 0; i < 5000; ++i) {
    Session s{.id = "session-" + std::to_string(i),
              .key = "web:github.com/acme/tool",
              .app = "Browser",
              .bundleId = "browser.exe"};
    s.context = make_span(i).context;
    for (int k = 0; k < 6; ++k)
      s.spans.push_back(SessionSpan{"span-" + std::to_string(k), 1767225600000 + k * 1000, 1767225600500 + k * 1000,
                                    "Title " + std::to_string(k)});
    list.push_back(std::move(s));
  }
  std::string out;
  json::Writer w(out);
  store::ser_sessions(list, w);
  return out;
}

// Builds a day of 500 spans, serialised by the same writer that BM_Write compares against.
std::string day_text() {
  std::vector<Span> list;
  for (int i = 0; i < 500; ++i) list.push_back(make_span(i));
  std::string out;
  json::Writer w(out);
  store::ser_spans(list, w);
  return out;
}

// Numbers as the day blocks and agent logs carry them: times, counts and
// fractions, in objects that no record reads.
std::string numbers_text() {
  std::string out = "[";
  for (int i = 0; i < 20000; ++i) {
    if (i > 0) out += ',';
    // Each object holds a 13-digit time, a small count, a six-digit fraction and a negative number
    // with an exponent. For example, i = 3 gives "share":0.123757 and "rate":-3.3e-3.
    out += "{\"at\":" + std::to_string(1767225600000 + i * 997LL) + ",\"n\":" + std::to_string(i % 50) +
           ",\"share\":0." + std::to_string(100000 + (i * 7919) % 900000) + ",\"rate\":-" + std::to_string(i % 9) +
           "." + std::to_string(i % 1000) + "e-" + std::to_string(i % 30) + "}";
  }
  return out + "]";
}

void BM_BareParse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    rapidjson::Document doc;
    // Encoding validation and the iterative parser are both enabled. The parse error is read only
    // so the parse is not optimised away.
    doc.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(text.data(), text.size());
    benchmark::DoNotOptimize(doc.HasParseError());
  }
  // Throughput is measured in input bytes, so every benchmark on the same text reports comparable
  // rates.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

template <class Reader>
void BM_Read(benchmark::State& state, const std::string& text, Reader reader) {
  for (auto _ : state) {
    json::Document doc;
    auto root = doc.parse(text);
    // The reader turns the parsed root into records. Timing covers both the parse and this
    // conversion.
    auto list = reader(**root);
    benchmark::DoNotOptimize(list->size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Parses and then re-serialises compactly, with no record reader. This isolates number handling in
// both directions.
void BM_ParseAndWrite(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    json::Document doc;
    auto root = doc.parse(text);
    std::string out = json::compact(**root);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The writer a save uses, whose bytes must equal the text read.
template <class Reader, class Writer>
void BM_Write(benchmark::State& state, const std::string& text, Reader reader, Writer writer) {
  json::Document doc;
  auto list = reader(**doc.parse(text));
  // The round trip is checked once before timing. A mismatch aborts the program, because timing a
  // writer with different output would mean nothing.
  if (writer(*list) != text) std::abort();
  for (auto _ : state) {
    std::string out = writer(*list);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// These inputs are built during static initialisation, before any benchmark runs. They are defined
// above the registrations that use them, so within this file they are ready first.
const std::string kOutbox = outbox_text();
const std::string kDay = day_text();
const std::string kNumbers = numbers_text();

BENCHMARK_CAPTURE(BM_BareParse, outbox_5000_sessions, kOutbox)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, outbox_5000_sessions, kOutbox, store::de_sessions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, outbox_5000_sessions, kOutbox, store::de_sessions, store::write_sessions)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareParse, day_500_spans, kDay)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Read, day_500_spans, kDay, store::de_spans)->Unit(benchmark::kMicrosecond);
// The name counts 20,000 objects of four numbers each.
BENCHMARK_CAPTURE(BM_BareParse, numbers_80000, kNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseAndWrite, numbers_80000, kNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, day_500_spans, kDay, store::de_spans, store::write_spans)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
