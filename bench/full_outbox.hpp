// A full outbox as a busy week leaves it: 5,000 sessions of 10 spans each,
// a third of them web pages. Shared by the upload's benches.
#pragma once

#include <string>
#include <vector>

#include "store/records.hpp"

namespace bench {

inline std::vector<Session> full_outbox() {
  std::vector<Session> out;
  out.reserve(5000);
  for (int i = 0; i < 5000; ++i) {
    Session s;
    s.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    s.key = "code.exe";
    s.kind = i % 3 == 0 ? SpanKind::web : SpanKind::app;
    s.app = "Visual Studio Code";
    s.bundleId = "code.exe";
    s.browser = s.kind == SpanKind::web;
    s.context.category = "code";
    if (s.kind == SpanKind::web) {
      s.context.web = WebContext{
          .url = "https://github.com/acme/vemlo/pull/" + std::to_string(i), .site = "github", .project = "vemlo"};
      s.context.label = "acme/vemlo";
    }
    for (int k = 0; k < 10; ++k) {
      const std::int64_t start = 1'780'000'000'000 + i * 1'000'000LL + k * 60'000;
      s.spans.push_back(SessionSpan{.spanId = s.id + "-" + std::to_string(k),
                                    .startedAt = start,
                                    .endedAt = start + 45'000,
                                    .title = "src/engine/push.cpp - vemlo"});
    }
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace bench
