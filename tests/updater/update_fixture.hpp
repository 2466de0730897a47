// An update flow wired to a local release host, a test key, a fake shell and
// a real engine in the test's own folder. The running version is 2.3.0.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_shell.hpp"
#include "release_kit.hpp"
#include "release_server.hpp"
#include "support/engine.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"
#include "updater/flow.hpp"

namespace support {

class UpdateFlow : public testing::Test {
 protected:
  TempDir dir;
  ReleaseServer server;
  ReleaseKit kit{dir / "kit"};
  std::shared_ptr<fake::Host> host = std::make_shared<fake::Host>();
  engine::Shared shared{engine_in(dir / "app"), host};
  std::shared_ptr<fake::Shell> shell = std::make_shared<fake::Shell>();
  updater::Flow flow = make_flow();

  // What the fake installer was given, and what it answers.
  std::vector<std::vector<unsigned char>> installed;
  updater::Result<void> install_result;
  std::vector<std::string> error_lines;
  std::mutex mutex;

  updater::Flow make_flow() {
    updater::Settings s{
        .product_name = "vemlo Desktop",
        .stable = {.endpoints = {server.url("/stable/{{target}}/{{arch}}/latest.json")},
                   .public_key = kit.public_key(),
                   .current_version = "2.3.0",
                   .target = "linux",
                   .arch = "x86_64"},
        .beta_endpoint = server.url("/beta/{{target}}/{{arch}}/latest.json"),
        .install_mode = "passive",
    };
    updater::Flow a(shared, shell, std::make_shared<updater::Pending>(), std::make_shared<updater::Wake>(),
                    std::move(s));
    a.install = [this](std::span<const unsigned char> package) {
      std::lock_guard lock(mutex);
      installed.emplace_back(package.begin(), package.end());
      return install_result;
    };
    a.error_line = [this](const std::string& line) {
      std::lock_guard lock(mutex);
      error_lines.push_back(line);
    };
    return a;
  }

  std::vector<std::string> errors() {
    std::lock_guard lock(mutex);
    return error_lines;
  }

  // Puts a release on a channel ("stable" or "beta"): its release file and
  // its package, signed with the test key unless a signature is given.
  void publish(const std::string& channel, const std::string& version, const std::string& package,
               std::optional<std::string> signature = std::nullopt) {
    const std::string package_path = "/" + channel + "/vemlo-desktop-" + version;
    server.put(package_path, package);
    server.put("/" + channel + "/linux/x86_64/latest.json",
               R"({"version":")" + version + R"(","notes":"n","pub_date":"2026-12-01T10:00:00Z","platforms":{)" +
                   R"("linux-x86_64":{"url":")" + server.url(package_path) + R"(","signature":")" +
                   signature.value_or(kit.sign(package)) + R"("}}})");
  }

  void set_beta(bool on) {
    auto g = shared.lock();
    g->prefs.beta = on;
  }
};

}  // namespace support
