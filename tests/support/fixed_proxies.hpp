// A proxy port standing for the desktop's settings: one answer for every
// address, and the addresses it was asked about, in order.
//
//   auto proxies = std::make_shared<support::FixedProxies>(net::Route{.proxy = proxy.base_url()});
//   api.http_client.proxies = proxies;
#pragma once

#include <expected>
#include <mutex>
#include <string>
#include <vector>

#include "net/proxy.hpp"

namespace support {

class FixedProxies final : public net::ProxyResolver {
 public:
  explicit FixedProxies(std::expected<net::Route, std::string> answer) : answer_(std::move(answer)) {}

  std::expected<net::Route, std::string> route(const std::string& url) const override {
    std::lock_guard lock(mutex_);
    asked_.push_back(url);
    return answer_;
  }
  std::vector<std::string> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::expected<net::Route, std::string> answer_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> asked_;
};

}  // namespace support
