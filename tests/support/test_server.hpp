// A real HTTP server on 127.0.0.1 for tests of the server link: an ephemeral
// port, its own thread, one handler for every request (settable per test),
// every request recorded with its headers and body, and faults on demand
// (a delay before the head, a body that stalls or breaks off).
//
//   support::TestServer server([](const support::SeenRequest& r) {
//     return support::Reply{.status = 200, .body = R"({"ok":true})"};
//   });
//   auto api = api::client(server.base_url(), "tok", "vemlo Desktop", "2.3.0");
//   ... server.requests()[0].header("authorization") ...
//
// Link with PkgConfig::HTTPLIB (cpp-httplib, Debian's libcpp-httplib-dev).
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/env.hpp"

namespace support {

struct SeenRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string body;
  httplib::Headers headers;  // names compared without case

  bool has(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::size_t count(const std::string& name) const { return headers.count(name); }
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct Reply {
  enum class Cut { none, stall, hang_up };

  int status = 200;
  std::string body = "{}";
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Location", url}
  std::chrono::milliseconds delay{0};                        // before the head is sent
  // With a cut, only the first cut_at bytes of the body are sent (the head
  // announces the whole length); then the server stalls until it is stopped,
  // or hangs up.
  Cut cut = Cut::none;
  std::size_t cut_at = 0;
};

class TestServer {
 public:
  using Handler = std::function<Reply(const SeenRequest&)>;

  // On another loopback address (127.0.0.2) or a chosen port when a test
  // needs a second origin that differs in just that.
  explicit TestServer(Handler handler = {}, std::string host = "127.0.0.1", int port = 0)
      : handler_(std::move(handler)), host_(std::move(host)) {
    // A proxy named by the machine's environment must not stand between the
    // tests and their own server.
    default_env("no_proxy", "127.0.0.1,localhost");
    const auto serve = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
    const std::string any = ".*";
    server_.Get(any, serve);
    server_.Post(any, serve);
    server_.Put(any, serve);
    server_.Patch(any, serve);
    server_.Delete(any, serve);
    server_.Options(any, serve);
    port_ = port == 0 ? server_.bind_to_any_port(host_) : (server_.bind_to_port(host_, port) ? port : -1);
    if (port_ < 0) {
      std::fprintf(stderr, "test server: cannot listen on %s:%d\n", host_.c_str(), port);
      std::abort();
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~TestServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void set_handler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }

  int port() const { return port_; }
  std::string base_url() const { return "http://" + host_ + ":" + std::to_string(port_); }

  std::vector<SeenRequest> requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

 private:
  void answer(const httplib::Request& req, httplib::Response& res) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(SeenRequest{req.method, req.target, req.body, req.headers});
      handler = handler_;
    }
    const SeenRequest seen{req.method, req.target, req.body, req.headers};
    Reply reply = handler ? handler(seen) : Reply{};
    if (reply.delay.count() > 0) wait_for(reply.delay);
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.cut == Reply::Cut::none) {
      res.set_content(reply.body, reply.content_type);
      return;
    }
    auto body = std::make_shared<std::string>(std::move(reply.body));
    const std::size_t cut_at = std::min(reply.cut_at, body->size());
    const Reply::Cut cut = reply.cut;
    res.set_content_provider(body->size(), reply.content_type,
                             [this, body, cut_at, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset < cut_at) {
                                 sink.write(body->data() + offset, cut_at - offset);
                                 return true;
                               }
                               if (cut == Reply::Cut::stall) wait_for(std::chrono::seconds(60));
                               return false;  // the connection is closed short of the announced length
                             });
  }

  // Sleeps, but wakes at once when the server is being stopped.
  void wait_for(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, d, [this] { return stopping_; });
  }

  httplib::Server server_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  Handler handler_;
  std::string host_;
  std::vector<SeenRequest> seen_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace support
