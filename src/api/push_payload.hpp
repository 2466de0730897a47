// The upload form of a session: what of a stored session leaves the computer,
// reduced for private sessions, clipped to the server's lengths, and written
// with the keys of every object in ascending byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "store/records.hpp"

namespace api {

struct PushSpan {
  std::string endedAt;
  std::string startedAt;
  std::optional<std::string> title;
  bool operator==(const PushSpan&) const = default;
};

struct PushCode {
  std::optional<std::string> branch;
  std::optional<std::string> remote;
  std::optional<std::string> repo;
  bool operator==(const PushCode&) const = default;
};

struct PushDesktop {
  std::string bundleId;
  std::optional<std::string> category;
  std::optional<std::string> path;
  std::optional<std::string> project;
  bool operator==(const PushDesktop&) const = default;
};

// Built afresh for every attempt and never kept.
struct PushSession {
  std::string app;
  std::optional<PushCode> code;  // kind code only
  PushDesktop desktop;
  std::string id;
  SpanKind kind = SpanKind::app;
  std::optional<std::string> label;
  std::vector<PushSpan> spans;
  std::optional<WebContext> web;  // kind web only
  bool operator==(const PushSession&) const = default;
};

// The host stands in for a private page whose address has none.
inline constexpr std::string_view kPrivateHostFallback = "private.invalid";

[[nodiscard]] PushSession push_payload(const Session& s);

// The record as it travels: compact, keys sorted at every level.
void write_push_session(const PushSession& p, json::Writer& w);
[[nodiscard]] std::string push_session_json(const PushSession& p);
// One span as it travels.
[[nodiscard]] std::string push_span_json(const PushSpan& span);

// The bytes the record takes in the body.
[[nodiscard]] std::uint64_t payload_size(const PushSession& p);

// {"sessions":[...]} around records already written as JSON.
[[nodiscard]] std::string push_body(const std::vector<std::string>& records);

}  // namespace api
