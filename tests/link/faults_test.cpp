// Faults of the server and the network while sessions are queued: after each,
// every queued session is on the server in its latest form or still in
// outbox.json; once the server is well again, everything arrives.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <thread>

#include "api/push_payload.hpp"
#include "engine/link/push.hpp"
#include "link/link_fixture.hpp"

namespace {

using support::Reply;
using test::Link;
using test::Upload;

#ifdef _WIN32
// Winsock is started by the test server's library (cpp-httplib).
void close_socket(socket_t s) { ::closesocket(s); }
constexpr int kShutBoth = SD_BOTH;
#else
void close_socket(socket_t s) { ::close(s); }
constexpr int kShutBoth = SHUT_RDWR;
#endif

// A peer that takes the connection and the request, then hangs up without a word.
class HangUpServer {
 public:
  HangUpServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      while (true) {
        const socket_t c = ::accept(fd_, nullptr, nullptr);
        if (c == INVALID_SOCKET || stopping_) {
          if (c != INVALID_SOCKET) close_socket(c);
          return;
        }
        char buf[4096];
        (void)::recv(c, buf, static_cast<int>(sizeof buf), 0);
        close_socket(c);
      }
    });
  }
  ~HangUpServer() {
    stopping_ = true;
    ::shutdown(fd_, kShutBoth);
    close_socket(fd_);
    thread_.join();
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  socket_t fd_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

std::string record_of(const Session& s) { return api::push_session_json(api::push_payload(s)); }

// Every queued session is on the server as queued, or still in outbox.json as queued.
void expect_nothing_lost(const Link& link, const std::vector<Session>& queued, const std::string& name) {
  const auto on_disk = link.outbox_on_disk();
  for (const auto& s : queued) {
    const bool held = link.account.held(s.id) == record_of(s);
    const bool kept = std::ranges::find(on_disk, s) != on_disk.end();
    EXPECT_TRUE(held || kept) << name << ": " << s.id << " was lost";
  }
}

struct Fault {
  const char* name;
  // The answer to the n-th upload request (0-based), while the fault lasts.
  std::function<Reply(std::size_t n, const Upload&)> answer;
  bool signs_out = false;
  bool waits_out = false;  // ends by the request time-out, shortened for it
};

std::vector<Fault> faults() {
  const auto always = [](Reply bad) { return [bad](std::size_t, const Upload&) { return bad; }; };
  std::string huge = R"({"accepted":1,"pad":")" + std::string(17u << 20, 'x') + R"("})";
  return {
      {"503 with an error body", always(test::refuse(503, "unavailable", "Down for a moment"))},
      {"500 without a body", always(Reply{.status = 500, .body = ""})},
      {"401", always(test::refuse(401, "unauthorized", "Token revoked")), true},
      {"no answer within the time-out",
       always(Reply{.status = 200, .body = R"({"accepted":1})", .delay = std::chrono::milliseconds(1500)}), false,
       true},
      {"hang-up during the answer",
       always(Reply{
           .status = 200, .body = R"({"accepted":200,"rejected":[]})", .cut = Reply::Cut::hang_up, .cut_at = 10})},
      {"a body that stops coming",
       always(Reply{.status = 200, .body = R"({"accepted":200,"rejected":[]})", .cut = Reply::Cut::stall, .cut_at = 5}),
       false, true},
      {"accepted of the wrong type", always(test::ok(R"({"accepted":"200"})"))},
      {"rejected of the wrong type", always(test::ok(R"({"accepted":1,"rejected":{"id":"s1"}})"))},
      {"not JSON", always(test::ok("<html>ok</html>"))},
      {"an answer too large", always(test::ok(huge))},
  };
}

TEST(Faults, NothingQueuedIsLost) {
  for (const auto& fault : faults()) {
    // 250 sessions: two passes, so a fault can strike after a batch was taken.
    const auto queued = test::sessions(250);
    Link link(queued);
    std::atomic<std::size_t> n{0};
    link.account.on_activity = [&](const Upload& u) { return fault.answer(n++, u); };
    if (fault.waits_out) link.shared.lock()->request_timeout = std::chrono::milliseconds(400);
    engine::push_activity(link.shared);
    link.shared.lock()->request_timeout = std::chrono::milliseconds(10'000);
    auto g = link.shared.lock();
    if (fault.signs_out) {
      EXPECT_FALSE(g->connected()) << fault.name;
      EXPECT_EQ(g->sync.lastError, "Signed out by vemlo. Connect again.") << fault.name;
      continue;
    }
    EXPECT_TRUE(g->sync.lastError.has_value()) << fault.name;
    EXPECT_FALSE(g->sync.lastOkAt.has_value()) << fault.name;
    g.unlock();
    expect_nothing_lost(link, queued, fault.name);
    // Well again: the next upload delivers every session in its queued form.
    link.account.on_activity = nullptr;
    engine::push_activity(link.shared);
    EXPECT_TRUE(link.outbox_on_disk().empty()) << fault.name;
    for (const auto& s : queued) EXPECT_EQ(link.account.held(s.id), record_of(s)) << fault.name << " " << s.id;
  }
}

TEST(Faults, AFaultOnALaterPieceAppliesNothingOfThePass) {
  Session big = support::session("big");
  big.spans.clear();
  for (int i = 0; i < 7000; ++i)
    big.spans.push_back(SessionSpan{.spanId = std::to_string(i),
                                    .startedAt = 1'780'000'000'000 + i * 1000LL,
                                    .endedAt = 1'780'000'000'500 + i * 1000LL,
                                    .title = std::string(60, 'w')});
  ASSERT_GT(record_of(big).size(), 800'000u);
  const std::vector<Session> queued = {big, support::session("after")};
  Link link(queued);
  std::atomic<std::size_t> n{0};
  link.account.on_activity = [&](const Upload& u) {
    return n++ == 0 ? test::accepted(u.ids.size()) : test::refuse(502, "bad_gateway", "Bad gateway");
  };
  engine::push_activity(link.shared);
  EXPECT_EQ(n.load(), 2u);  // the first piece was taken, the second failed
  EXPECT_EQ(link.outbox_on_disk(), queued);
  EXPECT_EQ(link.shared.lock()->sync.lastError, "Bad gateway");
  link.account.on_activity = nullptr;
  engine::push_activity(link.shared);
  EXPECT_TRUE(link.outbox_on_disk().empty());
  EXPECT_EQ(link.account.held("after"), record_of(queued[1]));
}

TEST(Faults, AHangUpBeforeTheAnswerKeepsTheOutbox) {
  HangUpServer peer;
  const auto queued = test::sessions(20);
  Link link(queued);
  link.shared.lock()->connection->baseUrl = peer.base_url();
  engine::push_activity(link.shared);
  EXPECT_EQ(link.outbox_on_disk(), queued);
  auto g = link.shared.lock();
  EXPECT_EQ(g->outbox, queued);
  EXPECT_TRUE(g->sync.lastError.has_value());
  EXPECT_TRUE(g->connected());
}

// A redirect to another origin leaves every queued session where it was: not
// sent there, not cleared by that server's answer, uploaded once the account
// server answers itself again.
TEST(Faults, ARedirectToAnotherOriginKeepsTheOutbox) {
  const std::string taken_all = R"({"accepted":5,"rejected":[]})";
  for (const int status : {302, 307, 308}) {
    for (const bool other_host : {false, true}) {
      const auto queued = test::sessions(5);
      Link link(queued);
      // Another port, or the same port on another loopback address.
      support::TestServer elsewhere([&](const support::SeenRequest&) { return test::ok(taken_all); },
                                    other_host ? "127.0.0.2" : "127.0.0.1", other_host ? link.account.port() : 0);
      const std::string name = std::to_string(status) + " to " + elsewhere.base_url();
      link.account.on_activity = [&](const Upload&) {
        return Reply{.status = status, .headers = {{"Location", elsewhere.base_url() + "/api/v1/activity"}}};
      };
      engine::push_activity(link.shared);
      EXPECT_TRUE(elsewhere.requests().empty()) << name;
      EXPECT_EQ(link.account.held_count(), 0u) << name;
      EXPECT_EQ(link.outbox_on_disk(), queued) << name;
      {
        auto g = link.shared.lock();
        EXPECT_EQ(g->outbox, queued) << name;
        EXPECT_TRUE(g->connected()) << name;
        ASSERT_TRUE(g->sync.lastError.has_value()) << name;
        EXPECT_NE(g->sync.lastError->find("another origin"), std::string::npos) << *g->sync.lastError;
        EXPECT_FALSE(g->sync.lastOkAt.has_value()) << name;
      }
      link.account.on_activity = nullptr;
      engine::push_activity(link.shared);
      EXPECT_TRUE(link.outbox_on_disk().empty()) << name;
      for (const auto& s : queued) EXPECT_EQ(link.account.held(s.id), record_of(s)) << name << " " << s.id;
    }
  }
}

}  // namespace
