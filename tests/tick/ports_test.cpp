// The tick takes the time, new ids and page descriptions only from the ports
// the record was made with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/snapshot.hpp"
#include "engine/core/tick.hpp"
#include "support/engine.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

constexpr std::int64_t kT0 = 1'773'000'000'000;  // 2026-03-08T19:20:00Z

observe::Observation sample(std::string exe, std::string title) {
  observe::Observation o;
  o.exe = std::move(exe);
  o.title = std::move(title);
  o.can_read_titles = true;
  return o;
}

class PortsTest : public ::testing::Test {
 protected:
  PortsTest() : tz_("UTC") {}

  engine::Shared make(engine::Ports ports) {
    engine::Engine e = support::engine_in(dir_.path());
    e.ports = std::move(ports);
    return engine::Shared(std::move(e), host_);
  }

  support::TempDir dir_;
  support::ScopedTimeZone tz_;
  std::shared_ptr<fake::Host> host_ = std::make_shared<fake::Host>();
};

engine::Ports counting_ids(engine::Ports ports) {
  ports.new_id = [n = 0]() mutable { return "id-" + std::to_string(++n); };
  return ports;
}

TEST_F(PortsTest, AReplayedSampleUsesItsOwnTimeEverywhere) {
  engine::Ports ports = engine::system_ports();
  ports.now = [] {
    ADD_FAILURE() << "the clock was read during a replay";
    return kT0 + 40 * kDayMs;
  };
  const auto shared = make(ports);
  std::vector<std::string> known;
  host_->on_changed = [&](const engine::Snapshot& s, std::int64_t) {
    known.clear();
    for (const auto& app : s.knownApps) known.push_back(app.bundleId);
  };
  for (std::int64_t t = kT0; t <= kT0 + 120'000; t += 1000) engine::tick(shared, sample("code.exe", "a.cpp"), t);
  engine::tick(shared, sample("slack.exe", "general"), kT0 + 121'000);

  const auto calls = host_->calls();
  ASSERT_FALSE(calls.empty());
  // At the replayed time the filed span is today's and among the known apps.
  EXPECT_EQ(calls.back().today_total_ms, 121'000);  // the span ends when the next begins
  EXPECT_EQ(known, std::vector<std::string>{"code.exe"});
}

TEST_F(PortsTest, SpansAndSessionsTakeTheirIdsFromThePort) {
  const auto shared = make(counting_ids(engine::system_ports()));
  for (std::int64_t t = kT0; t <= kT0 + 60'000; t += 1000) engine::tick(shared, sample("code.exe", "a.cpp"), t);
  const auto g = shared.lock();
  ASSERT_TRUE(g->tracker.open);
  EXPECT_EQ(g->tracker.open->id, "id-1");
  ASSERT_EQ(g->sessions.open.size(), 1u);
  EXPECT_EQ(g->sessions.open[0].id, "id-2");
}

TEST_F(PortsTest, APageIsDescribedByTheDetectorPort) {
  struct Call {
    std::string url, title;
  };
  std::vector<Call> calls;
  engine::Ports ports = engine::system_ports();
  ports.detect_page = [&](std::string_view url, std::string_view title) -> std::optional<std::string> {
    calls.push_back({std::string(url), std::string(title)});
    if (url.find("none") != std::string_view::npos) return std::nullopt;
    return R"({"host":"tracker.test","sessionKey":"tracker.test/T-7","label":"T-7",)"
           R"("context":{"site":"Tracker","category":"planning","project":"Apollo"}})";
  };
  const auto shared = make(ports);
  auto o = sample("chrome.exe", "T-7 Fix the build - Google Chrome");
  o.url = "https://Tracker.test/browse/T-7";
  o.page_title = "T-7 Fix the build";
  o.browser = BrowserAccess::granted;
  engine::tick(shared, o, kT0);

  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].url, "https://tracker.test/browse/T-7");  // the page address in its standard form
  EXPECT_EQ(calls[0].title, "T-7 Fix the build");
  {
    const auto g = shared.lock();
    ASSERT_TRUE(g->tracker.open);
    const Span& s = *g->tracker.open;
    EXPECT_EQ(s.kind, SpanKind::web);
    EXPECT_EQ(s.subject, "chrome.exe|web|tracker.test/T-7");
    ASSERT_TRUE(s.context.web);
    EXPECT_EQ(s.context.web->url, "https://tracker.test/browse/T-7");
    EXPECT_EQ(s.context.web->project, "Apollo");
    EXPECT_EQ(s.context.label, "T-7");
  }

  // No answer: the browser is recorded as an application.
  o.url = "https://none.test/";
  shared.lock()->tracker = {};
  engine::tick(shared, o, kT0 + 1000);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(shared.lock()->tracker.open->kind, SpanKind::app);
}

TEST_F(PortsTest, SharedReadsTheRecordsClock) {
  engine::Ports ports = engine::system_ports();
  ports.now = [] { return kT0; };
  EXPECT_EQ(make(ports).now(), kT0);
}

TEST(PortsDeathTest, ARecordWithoutItsPortsIsRefused) {
  engine::Engine e;
  e.ports.detect_page = nullptr;
  EXPECT_DEATH(engine::Shared(std::move(e), std::make_shared<fake::Host>()), "ports");
}

}  // namespace
