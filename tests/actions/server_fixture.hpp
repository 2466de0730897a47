// An engine linked to a local account server, with a host that records every
// call. The server's handler and the host both prove on every call that the
// engine lock is free: no action may hold it across a request or a host call.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/shared.hpp"
#include "support/engine.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"
#include "test_clock.hpp"

namespace actions_test {

constexpr const char* kToken = "tok-1";
constexpr const char* kProjects =
    R"({"projects":[{"id":"p1","name":"Site","code":"S","color":"#f00","clientName":null},)"
    R"({"id":"p2","name":"App","code":"A","color":"#0f0","clientName":"Acme"}]})";
constexpr const char* kRules = R"({"rules":[{"id":"r1","source":"web","pattern":"a.com","projectId":"p1"}]})";

// Answers by "METHOD target"; anything not listed answers 404.
using Routes = std::map<std::string, support::Reply>;

class ServerTest : public ::testing::Test {
 protected:
  ServerTest() {
    server_.set_handler([this](const support::SeenRequest& r) {
      EXPECT_TRUE(shared_.try_lock().has_value()) << "request sent under the engine lock: " << r.target;
      if (during_request_) during_request_(r);
      std::lock_guard l(routes_mutex_);
      const auto it = routes_.find(r.method + " " + r.target);
      return it == routes_.end() ? support::Reply{.status = 404, .body = ""} : it->second;
    });
    host_->on_call = [this] { EXPECT_TRUE(shared_.try_lock().has_value()) << "host called under the engine lock"; };
    link();
  }

  void link() {
    auto g = shared_.lock();
    g->connection = Connection{.baseUrl = server_.base_url() + "/", .userName = "Ada"};
    g->device_token = kToken;
    g->changed = false;
  }
  void route(std::string key, support::Reply reply) {
    std::lock_guard l(routes_mutex_);
    routes_[std::move(key)] = std::move(reply);
  }
  void routes(Routes r) {
    std::lock_guard l(routes_mutex_);
    routes_ = std::move(r);
  }

  // "METHOD target" of every request, in order.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.method + " " + r.target);
    return out;
  }
  std::size_t changes() const { return host_->count(fake::HostOp::changed); }

  support::TempDir dir_;
  TestClock clock_;
  std::shared_ptr<fake::Host> host_ = std::make_shared<fake::Host>();
  engine::Shared shared_{clocked_engine(dir_.path(), clock_), host_};
  std::mutex routes_mutex_;
  Routes routes_;
  std::function<void(const support::SeenRequest&)> during_request_;
  support::TestServer server_;
};

}  // namespace actions_test
