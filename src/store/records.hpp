// The records of tracked activity: spans, their context, and the sessions that
// group them for upload. Plain values, copied, never shared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class SpanKind : std::uint8_t { app = 0, meeting = 1, web = 2, code = 3 };

struct WebItem {
  std::string type;
  std::optional<std::string> key;
  std::optional<std::string> title;
  bool operator==(const WebItem&) const = default;
};

struct WebContext {
  std::string url;
  std::optional<std::string> site;
  std::optional<std::string> category;
  std::optional<std::string> workspace;
  std::optional<std::string> project;
  std::optional<std::string> projectKey;
  std::optional<std::string> remote;
  std::optional<WebItem> item;
  bool operator==(const WebContext&) const = default;
};

// The address a private page keeps: its host's origin alone ("https://" host
// "/"), so that neither the history nor the account learns the page.
[[nodiscard]] std::string private_page_url(std::string_view host);

struct CodeInfo {
  std::optional<std::string> repo;
  std::optional<std::string> remote;
  std::optional<std::string> branch;
  std::optional<std::string> path;
  bool operator==(const CodeInfo&) const = default;
};

struct AppContext {
  std::optional<std::string> category;
  std::optional<WebContext> web;
  std::optional<std::string> label;
  std::optional<CodeInfo> code;

  // Folds a later context into this one: present values win; a new page or
  // repository brings its own label, even an absent one.
  void merge(const AppContext& other);
  bool empty() const { return !category && !web && !label && !code; }
  bool operator==(const AppContext&) const = default;
};

struct Span {
  std::string id;
  std::string subject;
  SpanKind kind = SpanKind::app;
  std::string app;
  std::string bundleId;
  std::optional<std::string> title;
  AppContext context;
  bool browser = false;
  bool is_private = false;  // "private" in JSON
  std::int64_t startedAt = 0;
  std::int64_t endedAt = 0;
  bool operator==(const Span&) const = default;
};

struct SessionSpan {
  std::string spanId;
  std::int64_t startedAt = 0;
  std::int64_t endedAt = 0;
  std::optional<std::string> title;
  bool operator==(const SessionSpan&) const = default;
};

struct Session {
  std::string id;
  std::string key;
  SpanKind kind = SpanKind::app;
  std::string app;
  std::string bundleId;
  AppContext context;
  bool browser = false;
  bool is_private = false;  // "private" in JSON
  std::vector<SessionSpan> spans;
  bool operator==(const Session&) const = default;
};
