// The one place where the running span changes while the user is active:
// extend it, bring back a span interrupted a moment ago, or finish it and
// start the next. Runs inside the tick with the engine lock held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/engine.hpp"
#include "store/records.hpp"

namespace engine {

// The tick's description of one active sample.
struct Activity {
  std::string app;
  std::string bundleId;
  std::string subject;
  std::optional<std::string> title;
  AppContext context;
  bool browser = false;
  SpanKind kind = SpanKind::app;
};

void record_activity(Engine& e, Activity activity, std::int64_t now);

}  // namespace engine
