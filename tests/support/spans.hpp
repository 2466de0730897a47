// Small builders of records for tests.
#pragma once

#include <cstdint>
#include <string>

#include "store/records.hpp"

namespace support {

inline Span span(std::string id, std::int64_t start, std::int64_t end, std::string subject = "code.exe") {
  Span s;
  s.id = std::move(id);
  // subject is copied into subject and app before it is moved into bundleId, so all three hold the
  // same text.
  s.subject = subject;
  s.app = subject;
  s.bundleId = std::move(subject);
  s.startedAt = start;
  s.endedAt = end;
  return s;
}

inline Session session(std::string id, std::int64_t start = 0, std::int64_t end = 60'000) {
  Session s;
  s.id = std::move(id);
  s.key = "code.exe";
  s.app = "Code";
  s.bundleId = "code.exe";
  // A single span whose id is the session's id plus "-span", so "s1" gives "s1-span", covering 0
  // to 60000 by default.
  s.spans.push_back(SessionSpan{.spanId = s.id + "-span", .startedAt = start, .endedAt = end, .title = {}});
  return s;
}

}  // namespace support
