// link_probe --data DIR --seconds N [--token T]
//
// Runs the server loop against the account server named by VEMLO_BASE_URL
// (unset or empty: the built-in origin, as the program starts) for N seconds over the data folder DIR (state.json and
// outbox.json, loaded as the program starts), with a host that only records changes; then saves and prints the final
// sync status as one JSON line. The token comes from the credential store unless --token gives it.
//
// Exit status: 0 after a run, 2 on bad arguments.
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "api/base_url.hpp"
#include "api/credentials.hpp"
#include "common/clock.hpp"
#include "common/version.hpp"
#include "engine/core/host.hpp"
#include "engine/core/shared.hpp"
#include "engine/core/store_files.hpp"
#include "engine/link/server_loop.hpp"
#include "store/files.hpp"
#include "store/state_json.hpp"

namespace {

// Counts the changes and does nothing else: no page, no tray, no browser.
class RecordingHost : public engine::Host {
 public:
  void changed(const engine::Snapshot&, std::int64_t) override { ++changes; }
  void today_advanced(const engine::Snapshot&, std::int64_t) override {}
  void open_url(const std::string&) override {}
  void set_launch_at_login(bool) override {}
  void beta_changed(bool) override {}
  void check_updates() override {}
  std::size_t changes = 0;
};

struct Args {
  std::filesystem::path data;
  std::int64_t seconds = 0;
  std::optional<std::string> token;
};

std::optional<Args> parse_args(int argc, char** argv) {
  Args a;
  bool have_data = false, have_seconds = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string_view value = argv[i + 1];
    if (name == "--data") {
      a.data = value;
      have_data = true;
    } else if (name == "--seconds") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), a.seconds);
      if (ec != std::errc() || end != value.data() + value.size() || a.seconds < 0) return std::nullopt;
      have_seconds = true;
    } else if (name == "--token") {
      a.token = std::string(value);
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0 || !have_data || !have_seconds) return std::nullopt;
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = parse_args(argc, argv);
  if (!args) {
    std::cerr << "usage: [VEMLO_BASE_URL=URL] link_probe --data DIR --seconds N [--token T]\n";
    return 2;
  }

  State state = store::load_state(args->data, now_ms());
  std::vector<Session> outbox = store::load_outbox(args->data, state, now_ms());
  engine::Engine e(std::move(state));
  e.data_dir = args->data;
  e.history_dir = args->data / store::kHistoryFolder;
  e.outbox = std::move(outbox);
  e.base_url = api::application_base_url(std::getenv("VEMLO_BASE_URL"));
  e.version = std::string(kVersion);
  e.device_name = "vemlo Desktop on link_probe";
  e.credentials = api::system_credential_store();
  e.device_token = args->token ? args->token : api::read_device_token(*e.credentials);

  const engine::Shared shared(std::move(e), std::make_shared<RecordingHost>());
  {
    std::jthread loop([&](std::stop_token stop) { engine::server_loop(shared, stop); });
    std::this_thread::sleep_for(std::chrono::seconds(args->seconds));
  }  // asks the loop to stop and waits for the pass under way

  auto g = shared.lock();
  store::save(*g);
  std::string out;
  json::Writer w(out);
  w.begin_object();
  store::ser_sync(g->sync, w);
  w.end_object();
  // {"sync":{...}} -> the status object itself
  constexpr std::string_view kMember = R"({"sync":)";
  std::cout << std::string_view(out).substr(kMember.size(), out.size() - kMember.size() - 1) << "\n";
  return 0;
}
