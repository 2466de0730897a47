#include "api/push_payload.hpp"

#include "api/rfc3339.hpp"
#include "store/record_json.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

namespace api {

namespace {

// The server's longest texts, in UTF-16 units.
constexpr std::size_t kAppMax = 80;
constexpr std::size_t kNameMax = 200;  // labels, bundle ids, repositories, branches
constexpr std::size_t kTitleMax = 300;
constexpr std::size_t kRemoteMax = 300;
constexpr std::size_t kPathMax = 1000;

std::optional<std::string> clipped(const std::optional<std::string>& s, std::size_t max) {
  if (!s) return std::nullopt;
  return clip(*s, max);
}

// A private page travels as its host alone, so the server learns the site
// but never the page.
WebContext private_web(const std::optional<WebContext>& web) {
  const auto parsed = web ? url::parse(web->url) : std::nullopt;
  const std::string host = parsed && !parsed->host.empty() ? parsed->host : std::string(kPrivateHostFallback);
  return WebContext{.url = private_page_url(host)};
}

void write_opt(json::Writer& w, std::string_view key, const std::optional<std::string>& s) { w.member_opt(key, s); }

void write_web(const WebContext& web, json::Writer& w) {
  w.begin_object();
  write_opt(w, "category", web.category);
  if (web.item) {
    w.key("item");
    w.begin_object();
    write_opt(w, "key", web.item->key);
    write_opt(w, "title", web.item->title);
    w.member("type", std::string_view(web.item->type));
    w.end_object();
  }
  write_opt(w, "project", web.project);
  write_opt(w, "projectKey", web.projectKey);
  write_opt(w, "remote", web.remote);
  write_opt(w, "site", web.site);
  w.member("url", std::string_view(web.url));
  write_opt(w, "workspace", web.workspace);
  w.end_object();
}

void write_span(const PushSpan& span, json::Writer& w) {
  w.begin_object();
  w.member("endedAt", std::string_view(span.endedAt));
  w.member("startedAt", std::string_view(span.startedAt));
  write_opt(w, "title", span.title);
  w.end_object();
}

}  // namespace

PushSession push_payload(const Session& s) {
  const bool is_private = s.is_private;
  const auto& ctx = s.context;
  const bool web_kind = s.kind == SpanKind::web;
  const bool code_kind = s.kind == SpanKind::code;

  PushSession p;
  p.id = s.id;
  p.kind = s.kind;
  p.app = clip(s.app, kAppMax);
  if (!is_private && (web_kind || code_kind)) p.label = clipped(ctx.label, kNameMax);
  if (web_kind) p.web = is_private ? private_web(ctx.web) : ctx.web.value_or(WebContext{});
  if (code_kind) {
    p.code = PushCode{};
    if (!is_private && ctx.code) {
      p.code->repo = clipped(ctx.code->repo, kNameMax);
      p.code->remote = clipped(ctx.code->remote, kRemoteMax);
      p.code->branch = clipped(ctx.code->branch, kNameMax);
    }
  }
  p.desktop.bundleId = clip(s.bundleId, kNameMax);
  p.desktop.category = ctx.category;
  if (code_kind && !is_private && ctx.code) {
    p.desktop.project = clipped(ctx.code->repo, kNameMax);
    p.desktop.path = clipped(ctx.code->path, kPathMax);
  }
  // A browser's window title names the page, which only a web session may send.
  const bool titles = !is_private && (web_kind || !s.browser);
  p.spans.reserve(s.spans.size());
  for (const auto& span : s.spans) {
    p.spans.push_back(PushSpan{
        .endedAt = rfc3339_utc(span.endedAt),
        .startedAt = rfc3339_utc(span.startedAt),
        .title = titles ? clipped(span.title, kTitleMax) : std::nullopt,
    });
  }
  return p;
}

void write_push_session(const PushSession& p, json::Writer& w) {
  w.begin_object();
  w.member("app", std::string_view(p.app));
  if (p.code) {
    w.key("code");
    w.begin_object();
    write_opt(w, "branch", p.code->branch);
    write_opt(w, "remote", p.code->remote);
    write_opt(w, "repo", p.code->repo);
    w.end_object();
  }
  w.key("desktop");
  w.begin_object();
  w.member("bundleId", std::string_view(p.desktop.bundleId));
  write_opt(w, "category", p.desktop.category);
  write_opt(w, "path", p.desktop.path);
  write_opt(w, "project", p.desktop.project);
  w.end_object();
  w.member("id", std::string_view(p.id));
  w.member("kind", store::kind_text(p.kind));
  write_opt(w, "label", p.label);
  w.key("spans");
  w.begin_array();
  for (const auto& span : p.spans) write_span(span, w);
  w.end_array();
  if (p.web) {
    w.key("web");
    write_web(*p.web, w);
  }
  w.end_object();
}

std::string push_session_json(const PushSession& p) {
  std::string out;
  json::Writer w(out);
  write_push_session(p, w);
  return out;
}

std::string push_span_json(const PushSpan& span) {
  std::string out;
  json::Writer w(out);
  write_span(span, w);
  return out;
}

std::uint64_t payload_size(const PushSession& p) { return push_session_json(p).size(); }

std::string push_body(const std::vector<std::string>& records) {
  std::size_t n = 15 + (records.empty() ? 0 : records.size() - 1);
  for (const auto& r : records) n += r.size();
  std::string out;
  out.reserve(n);
  out += R"({"sessions":[)";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i) out += ',';
    out += records[i];
  }
  out += "]}";
  return out;
}

}  // namespace api
