// The account server as the link tests meet it: the test server answering
// /me, /activity, /pairings and /me/device, keeping every uploaded session
// record, with each answer replaceable per test.
//
//   test::Account account;
//   account.on_activity = [](const test::Upload& u) { return test::refuse(413); };
//   ... account.held("s1") is the record text the server keeps for s1 ...
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/json_value.hpp"
#include "support/test_server.hpp"

namespace test {

inline constexpr std::string_view kRoot = "/api/v1";

// One POST /activity as the server read it.
struct Upload {
  std::string body;
  std::vector<std::string> ids;      // in body order
  std::vector<std::string> records;  // each record's compact text
  std::string token;                 // the bearer token, "" without one
};

inline support::Reply ok(std::string body = "{}") { return support::Reply{.status = 200, .body = std::move(body)}; }

inline support::Reply refuse(int status, std::string_view code = "bad_request", std::string_view message = "Refused") {
  return support::Reply{
      .status = status,
      .body = R"({"error":{"code":")" + std::string(code) + R"(","message":")" + std::string(message) + R"("}})"};
}

// {"accepted":n,"rejected":[{"id":..,"code":..},...]}
inline support::Reply accepted(std::size_t n, const std::vector<std::pair<std::string, std::string>>& rejected = {}) {
  std::string body = R"({"accepted":)" + std::to_string(n) + R"(,"rejected":[)";
  for (std::size_t i = 0; i < rejected.size(); ++i) {
    if (i) body += ',';
    body += R"({"id":")" + rejected[i].first + R"(","code":")" + rejected[i].second + R"("})";
  }
  return ok(body + "]}");
}

inline const char* kMeBody =
    R"({"user":{"name":"Ada"},"device":{"id":"d1","kind":"desktop","name":"Desk","createdAt":"2026-01-01"},)"
    R"("settings":{"privateDomains":["bank.test"],"flushIntervalSeconds":120,"idleTimeoutSeconds":300,"sessionGapSeconds":900}})";

class Account {
 public:
  // Each answer may be replaced; what they are given is already recorded.
  std::function<support::Reply(const Upload&)> on_activity;
  std::function<support::Reply(const support::SeenRequest&)> on_me = [](const auto&) { return ok(kMeBody); };
  std::function<support::Reply(const support::SeenRequest&)> on_pairing;
  std::function<support::Reply(const support::SeenRequest&)> on_exchange;
  // Records are taken unless on_activity refuses the request or names them in
  // "rejected". When `keep_latest_end` is set the server keeps, per id, the
  // record whose spans end latest, so a late copy never replaces a newer one.
  bool keep_latest_end = false;

  Account() {
    server.set_handler([this](const support::SeenRequest& r) { return answer(r); });
  }

  std::string base_url() const { return server.base_url(); }
  int port() const { return server.port(); }
  std::vector<support::SeenRequest> requests() const { return server.requests(); }
  std::vector<Upload> uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
  }
  std::optional<std::string> held(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto it = held_.find(id);
    if (it == held_.end()) return std::nullopt;
    return it->second;
  }
  std::size_t held_count() const {
    std::lock_guard lock(mutex_);
    return held_.size();
  }

 private:
  support::Reply answer(const support::SeenRequest& r) {
    const std::string path = r.target.starts_with(kRoot) ? r.target.substr(kRoot.size()) : r.target;
    if (r.method == "GET" && path == "/me") return on_me(r);
    if (r.method == "DELETE" && path == "/me/device") return ok();
    if (r.method == "POST" && path == "/pairings") return on_pairing ? on_pairing(r) : refuse(500);
    if (r.method == "POST" && path.starts_with("/pairings/")) return on_exchange ? on_exchange(r) : refuse(500);
    if (r.method == "POST" && path == "/activity") return activity(r);
    return refuse(404, "not_found", "Not found");
  }

  support::Reply activity(const support::SeenRequest& r) {
    Upload u;
    u.body = r.body;
    const std::string auth = r.header("authorization");
    if (auth.starts_with("Bearer ")) u.token = auth.substr(7);
    json::Document doc;
    auto root = doc.parse(r.body);
    if (!root || !(*root)->IsObject() || !(*root)->HasMember("sessions")) return refuse(400);
    for (const auto& s : (**root)["sessions"].GetArray()) {
      u.ids.emplace_back(s["id"].GetString());
      u.records.push_back(json::compact(s));
    }
    {
      std::lock_guard lock(mutex_);
      uploads_.push_back(u);
    }
    support::Reply reply = on_activity ? on_activity(u) : accepted(u.ids.size());
    if (reply.status >= 200 && reply.status <= 299) take(u, reply.body);
    return reply;
  }

  // Keeps the records the answer does not name as rejected.
  void take(const Upload& u, const std::string& answer_body) {
    json::Document doc;
    auto root = doc.parse(answer_body);
    std::vector<std::string> rejected;
    if (root && (*root)->IsObject() && (*root)->HasMember("rejected") && (**root)["rejected"].IsArray()) {
      for (const auto& x : (**root)["rejected"].GetArray())
        if (x.IsObject() && x.HasMember("id") && x["id"].IsString()) rejected.emplace_back(x["id"].GetString());
    }
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < u.ids.size(); ++i) {
      if (std::find(rejected.begin(), rejected.end(), u.ids[i]) != rejected.end()) continue;
      auto& slot = held_[u.ids[i]];
      if (!keep_latest_end || slot.empty() || last_end(u.records[i]) >= last_end(slot)) slot = u.records[i];
    }
  }

  // The last span's end as written (RFC 3339 texts of one form sort by time).
  static std::string last_end(const std::string& record) {
    const auto at = record.rfind(R"("endedAt":")");
    return at == std::string::npos ? std::string() : record.substr(at + 11, 24);
  }

  mutable std::mutex mutex_;
  std::vector<Upload> uploads_;
  std::map<std::string, std::string> held_;

 public:
  // Last, so it stops before anything its handler touches goes away.
  support::TestServer server;
};

}  // namespace test
