// The test's release host: a real HTTP server on 127.0.0.1 serving release
// files and packages that a test puts in place, recording every request.
#pragma once

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "support/eventually.hpp"

namespace support {

class ReleaseServer {
 public:
  struct Seen {
    std::string path;
    std::string accept;
  };

  ReleaseServer() {
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      seen_.push_back({req.path, req.get_header_value("Accept")});
      const auto it = files_.find(req.path);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.status;
      if (it->second.size == 0) {
        res.set_content(it->second.body, "application/octet-stream");
        return;
      }
      // The port is bound and listening here, so requests queue until the
      // accept loop runs.
      // A body made as it is sent, so a huge one costs no memory here.
      res.set_content_provider(it->second.size, "application/octet-stream",
                               [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 static const std::string chunk(64 * 1024, 'x');
                                 (void)offset;
                                 return sink.write(chunk.data(), std::min(length, chunk.size()));
                               });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the accept loop runs would be lost and the loop never end.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ReleaseServer() {
    server_.stop();
    thread_.join();
  }
  ReleaseServer(const ReleaseServer&) = delete;
  ReleaseServer& operator=(const ReleaseServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  void put(const std::string& path, std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    files_[path] = {status, std::move(body)};
  }

  // A body of that many bytes, made while it is sent.
  void put_sized(const std::string& path, std::size_t size) {
    std::lock_guard lock(mutex_);
    files_[path] = {200, {}, size};
  }

  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& s : seen()) out.push_back(s.path);
    return out;
  }
  // Waits until at least n requests came (false when they did not).
  bool wait_for_requests(std::size_t n) const {
    return support::eventually([&] { return seen().size() >= n; });
  }

 private:
  struct File {
    int status = 200;
    std::string body;
    std::size_t size = 0;  // > 0: a made body of this size instead
  };
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, File> files_;
  std::vector<Seen> seen_;
};

}  // namespace support
