/*
 * Connects the engine back to the application. AppHost forwards each engine::Host callback to the
 * App's platform, update flow or tray. App holds the configuration, the toolkit references, the
 * update flow and the managed engine state. The tray is rebuilt either from a snapshot the engine
 * passes in or, through refresh_tray, from one taken under the engine lock.
 */
#include "shell/app.hpp"

#include "common/panic.hpp"
#include "engine/core/snapshot.hpp"
#include "shell/tray.hpp"

namespace shell {

namespace {

// The engine's view of the application. It holds no state of its own.
class AppHost final : public engine::Host {
 public:
  explicit AppHost(App& app) : app_(app) {}

  // A change both tells the page, through the changed event with a null payload, and rebuilds the
  // tray; an advance of the day's total only rebuilds the tray.
  void changed(const engine::Snapshot& snapshot, std::int64_t today_total_ms) override {
    app_.platform().emit(kChangedEvent, "null");
    app_.update_tray(snapshot, today_total_ms);
  }
  void today_advanced(const engine::Snapshot& snapshot, std::int64_t today_total_ms) override {
    app_.update_tray(snapshot, today_total_ms);
  }
  void open_url(const std::string& url) override { app_.platform().open_url(url); }
  void set_launch_at_login(bool enabled) override { app_.platform().set_launch_at_login(enabled); }
  void beta_changed(bool enabled) override { app_.updates().beta_changed(enabled); }
  void check_updates() override { app_.updates().check_updates(); }

 private:
  // A reference, so the App must outlive every host made from it.
  App& app_;
};

}  // namespace

App::App(Context context, Platform& platform, Dialogs& dialogs, Spawn spawn)
    : context_(std::move(context)),
      platform_(platform),
      dialogs_(dialogs),
      spawn_(std::move(spawn)),
      updates_(std::make_shared<Updates>()) {}

std::shared_ptr<engine::Host> App::host() { return std::make_shared<AppHost>(*this); }

const engine::Shared& App::shared_or_panic() const {
  // Aborts instead of returning, since callers rely on manage having run during start-up.
  if (!shared_) panic("state not managed for field `state` on command `engine::Shared`");
  return *shared_;
}

void App::refresh_tray() const {
  const auto& shared = shared_or_panic();
  auto g = shared.lock();
  const auto snap = engine::snapshot(*g);
  const auto total = engine::today_total_ms(*g);
  // The lock is released before the tray is touched, so the platform call does not run while the
  // engine state is held.
  g.unlock();
  update_tray(snap, total);
}

void App::update_tray(const engine::Snapshot& snapshot, std::int64_t today_total_ms) const {
  platform_.set_tray(tray_menu(snapshot, today_total_ms, updates_->pending_version()));
}

Window* main_window(App& app) { return app.platform().main_window(); }

void show_main_window(App& app) {
  Window* w = main_window(app);
  // With no main window there is nothing to bring forward, so the call does nothing.
  if (!w) return;
  w->show();
  w->unminimize();
  w->focus();
}

}  // namespace shell
