/*
 * Converts the activity records to JSON and back. Reading is driven by one field table per record
 * type: each row gives the JSON key, whether the member is required, optional or defaulted, and
 * the reader that fills it. json::read_record and json::read_optional_record walk a table, and
 * nested rows call the de_ functions below, which in turn name the tables. Writing goes by hand
 * through json::Writer, member by member in the tables' order, and write_spans and write_sessions
 * reserve their buffer from a sampled size estimate first.
 */
#include "store/record_json.hpp"

#include <algorithm>
#include <array>

namespace store {

using json::Field;
using json::Presence;
using json::Result;
using json::Value;

namespace {

// Indexed by SpanKind's numeric value, so the order must stay app, meeting, web, code: kind_text
// and de_span_kind both turn an index into a kind and back, and a changed order would swap the
// kinds of every stored record.
constexpr std::array<std::string_view, 4> kKindTexts = {"app", "meeting", "web", "code"};

const Field<WebItem> kWebItemFields[] = {
    {"type", Presence::required, json::plain<WebItem, &WebItem::type>},
    {"key", Presence::optional, json::plain<WebItem, &WebItem::key>},
    {"title", Presence::optional, json::plain<WebItem, &WebItem::title>},
};

// The nested row for item reads through de_web_item, which gives an optional WebItem to match the
// optional member.
const Field<WebContext> kWebContextFields[] = {
    {"url", Presence::defaulted, json::plain<WebContext, &WebContext::url>},
    {"site", Presence::optional, json::plain<WebContext, &WebContext::site>},
    {"category", Presence::optional, json::plain<WebContext, &WebContext::category>},
    {"workspace", Presence::optional, json::plain<WebContext, &WebContext::workspace>},
    {"project", Presence::optional, json::plain<WebContext, &WebContext::project>},
    {"projectKey", Presence::optional, json::plain<WebContext, &WebContext::projectKey>},
    {"remote", Presence::optional, json::plain<WebContext, &WebContext::remote>},
    {"item", Presence::optional, json::nested<WebContext, &WebContext::item, de_web_item>},
};

const Field<CodeInfo> kCodeInfoFields[] = {
    {"repo", Presence::defaulted, json::plain<CodeInfo, &CodeInfo::repo>},
    {"remote", Presence::defaulted, json::plain<CodeInfo, &CodeInfo::remote>},
    {"branch", Presence::defaulted, json::plain<CodeInfo, &CodeInfo::branch>},
    {"path", Presence::defaulted, json::plain<CodeInfo, &CodeInfo::path>},
};

const Field<AppContext> kAppContextFields[] = {
    {"category", Presence::optional, json::plain<AppContext, &AppContext::category>},
    {"web", Presence::defaulted, json::nested<AppContext, &AppContext::web, de_web_context>},
    {"label", Presence::defaulted, json::plain<AppContext, &AppContext::label>},
    {"code", Presence::defaulted, json::nested<AppContext, &AppContext::code, de_code_info>},
};

// Every member but title is required here, context included; the JSON key private fills
// is_private.
const Field<Span> kSpanFields[] = {
    {"id", Presence::required, json::plain<Span, &Span::id>},
    {"subject", Presence::required, json::plain<Span, &Span::subject>},
    {"kind", Presence::required, json::nested<Span, &Span::kind, de_span_kind>},
    {"app", Presence::required, json::plain<Span, &Span::app>},
    {"bundleId", Presence::required, json::plain<Span, &Span::bundleId>},
    {"title", Presence::defaulted, json::plain<Span, &Span::title>},
    {"context", Presence::required, json::nested<Span, &Span::context, de_app_context>},
    {"browser", Presence::required, json::plain<Span, &Span::browser>},
    {"private", Presence::required, json::plain<Span, &Span::is_private>},
    {"startedAt", Presence::required, json::plain<Span, &Span::startedAt>},
    {"endedAt", Presence::required, json::plain<Span, &Span::endedAt>},
};

const Field<SessionSpan> kSessionSpanFields[] = {
    {"spanId", Presence::required, json::plain<SessionSpan, &SessionSpan::spanId>},
    {"startedAt", Presence::required, json::plain<SessionSpan, &SessionSpan::startedAt>},
    {"endedAt", Presence::required, json::plain<SessionSpan, &SessionSpan::endedAt>},
    {"title", Presence::defaulted, json::plain<SessionSpan, &SessionSpan::title>},
};

// Unlike a span's, a session's context is defaulted; its spans are read element by element through
// de_session_span.
const Field<Session> kSessionFields[] = {
    {"id", Presence::required, json::plain<Session, &Session::id>},
    {"key", Presence::required, json::plain<Session, &Session::key>},
    {"kind", Presence::required, json::nested<Session, &Session::kind, de_span_kind>},
    {"app", Presence::required, json::plain<Session, &Session::app>},
    {"bundleId", Presence::required, json::plain<Session, &Session::bundleId>},
    {"context", Presence::defaulted, json::nested<Session, &Session::context, de_app_context>},
    {"browser", Presence::required, json::plain<Session, &Session::browser>},
    {"private", Presence::required, json::plain<Session, &Session::is_private>},
    {"spans", Presence::required, json::nested<Session, &Session::spans, de_session_span>},
};

bool code_empty(const CodeInfo& c) { return !c.repo && !c.remote && !c.branch && !c.path; }

}  // namespace

// Looks the text up by the enumerator's value; kind must hold one of the four enumerators, since
// the table has exactly four entries.
std::string_view kind_text(SpanKind kind) { return kKindTexts[static_cast<std::size_t>(kind)]; }

Result<SpanKind> de_span_kind(const Value& v) {
  // A linear search over the four texts; the matching position, cast back, is the kind, so "web"
  // at position 2 gives SpanKind::web.
  auto by_text = [](std::string_view text) -> std::optional<SpanKind> {
    for (std::size_t i = 0; i < kKindTexts.size(); ++i)
      if (kKindTexts[i] == text) return static_cast<SpanKind>(i);
    return std::nullopt;
  };
  if (v.IsString()) {
    if (auto k = by_text(json::as_view(v))) return *k;
    return json::fail("unknown kind \"" + std::string(json::as_view(v)) + "\"");
  }
  // The unit-variant object form {"code":null}.
  if (v.IsObject() && v.MemberCount() == 1 && v.MemberBegin()->value.IsNull()) {
    // The single member's name is the kind, so {"meeting":null} gives SpanKind::meeting; an
    // unknown name here falls through to the general message below.
    if (auto k = by_text(json::as_view(v.MemberBegin()->name))) return *k;
  }
  // Reached for any other value: a number, an array, or an object with more than one member or a
  // non-null value.
  return json::fail("kind must be one of app, meeting, web, code");
}

// These three give optional records and serve as the nested readers of the WebContext and
// AppContext tables.
Result<std::optional<WebItem>> de_web_item(const Value& v) {
  return json::read_optional_record(v, "WebItem", kWebItemFields);
}
Result<std::optional<WebContext>> de_web_context(const Value& v) {
  return json::read_optional_record(v, "WebContext", kWebContextFields);
}
Result<std::optional<CodeInfo>> de_code_info(const Value& v) {
  return json::read_optional_record(v, "CodeInfo", kCodeInfoFields);
}

Result<AppContext> de_app_context(const Value& v) { return json::read_record(v, "AppContext", kAppContextFields); }
Result<Span> de_span(const Value& v) { return json::read_record(v, "Span", kSpanFields); }
Result<std::vector<Span>> de_spans(const Value& v) { return json::read_list<Span>(v, de_span); }

// SessionSpan has no reader of its own: each list element is read here directly against its table,
// for the spans row of kSessionFields.
Result<std::vector<SessionSpan>> de_session_span(const Value& v) {
  return json::read_list<SessionSpan>(
      v, [](const Value& e) -> Result<SessionSpan> { return json::read_record(e, "SessionSpan", kSessionSpanFields); });
}

Result<Session> de_session(const Value& v) { return json::read_record(v, "Session", kSessionFields); }
Result<std::vector<Session>> de_sessions(const Value& v) { return json::read_list<Session>(v, de_session); }

// ---- writing -------------------------------------------------------------

void ser_kind(SpanKind kind, json::Writer& w) {
  // Only the string form is written, never the object form that de_span_kind also accepts.
  w.key("kind");
  w.string(kind_text(kind));
}

void ser_web_object(const WebContext& web, json::Writer& w) {
  w.begin_object();
  w.member("url", std::string_view(web.url));
  w.member_opt("site", web.site);
  w.member_opt("category", web.category);
  w.member_opt("workspace", web.workspace);
  w.member_opt("project", web.project);
  w.member_opt("projectKey", web.projectKey);
  w.member_opt("remote", web.remote);
  // The item is written inline: type always, key and title through member_opt.
  if (web.item) {
    w.key("item");
    w.begin_object();
    w.member("type", std::string_view(web.item->type));
    w.member_opt("key", web.item->key);
    w.member_opt("title", web.item->title);
    w.end_object();
  }
  w.end_object();
}

void ser_web(const WebContext& web, json::Writer& w) {
  w.key("web");
  ser_web_object(web, w);
}

void ser_context_object(const AppContext& ctx, json::Writer& w) {
  w.begin_object();
  w.member_opt("category", ctx.category);
  if (ctx.web) ser_web(*ctx.web, w);
  w.member_opt("label", ctx.label);
  // A present CodeInfo always yields a code member, "code":{} when every field is absent, so a
  // present but empty code context is written rather than dropped.
  if (ctx.code) {
    w.key("code");
    w.begin_object();
    if (!code_empty(*ctx.code)) {
      w.member_opt("repo", ctx.code->repo);
      w.member_opt("remote", ctx.code->remote);
      w.member_opt("branch", ctx.code->branch);
      w.member_opt("path", ctx.code->path);
    }
    w.end_object();
  }
  w.end_object();
}

void ser_context(const AppContext& ctx, json::Writer& w) {
  w.key("context");
  ser_context_object(ctx, w);
}

// Members follow the order of kSpanFields; context is written unconditionally because Span holds
// it as a plain member.
void ser_span(const Span& s, json::Writer& w) {
  w.begin_object();
  w.member("id", std::string_view(s.id));
  w.member("subject", std::string_view(s.subject));
  ser_kind(s.kind, w);
  w.member("app", std::string_view(s.app));
  w.member("bundleId", std::string_view(s.bundleId));
  w.member_opt("title", s.title);
  ser_context(s.context, w);
  w.member("browser", s.browser);
  w.member("private", s.is_private);
  w.member("startedAt", s.startedAt);
  w.member("endedAt", s.endedAt);
  w.end_object();
}

void ser_spans(const std::vector<Span>& spans, json::Writer& w) {
  w.begin_array();
  for (const auto& s : spans) ser_span(s, w);
  w.end_array();
}

void ser_session(const Session& s, json::Writer& w) {
  w.begin_object();
  w.member("id", std::string_view(s.id));
  w.member("key", std::string_view(s.key));
  ser_kind(s.kind, w);
  w.member("app", std::string_view(s.app));
  w.member("bundleId", std::string_view(s.bundleId));
  ser_context(s.context, w);
  w.member("browser", s.browser);
  w.member("private", s.is_private);
  w.key("spans");
  w.begin_array();
  // Each session span is written inline as an object, title being the only member left to
  // member_opt.
  for (const auto& p : s.spans) {
    w.begin_object();
    w.member("spanId", std::string_view(p.spanId));
    w.member("startedAt", p.startedAt);
    w.member("endedAt", p.endedAt);
    w.member_opt("title", p.title);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

void ser_sessions(const std::vector<Session>& sessions, json::Writer& w) {
  w.begin_array();
  for (const auto& s : sessions) ser_session(s, w);
  w.end_array();
}

namespace {

// A list's buffer is reserved before writing. Grown from a small start, the
// megabytes of a full outbox would be copied, and fresh pages touched, at every
// doubling: several times the cost of the writing itself. The size is
// estimated from a few elements spread over the list, with some room to spare;
// an estimate that falls short costs one more growth, never other bytes.
constexpr std::size_t kSizeSample = 16;

template <class T, class SerOne>
std::size_t estimated_size(const std::vector<T>& list, SerOne ser_one) {
  // An empty list is reserved 2 bytes, the size of "[]".
  if (list.empty()) return 2;
  // Samples every step-th element, about sixteen in all: 100 elements give step 6 and samples at
  // 0, 6 up to 96, 17 of them; 10 elements give step 1, so all are written.
  const std::size_t step = std::max<std::size_t>(1, list.size() / kSizeSample);
  std::string scratch;
  std::size_t sampled = 0;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < list.size(); i += step, ++sampled) {
    scratch.clear();
    // A fresh writer over the cleared scratch for each sample, so each element is measured on its
    // own while scratch keeps its capacity.
    json::Writer w(scratch);
    ser_one(list[i], w);
    bytes += scratch.size() + 1;  // the comma after it
  }
  // The average per sampled element times the count, plus an eighth and 2 for the brackets: 17
  // samples of 3400 bytes in all over 100 elements give 200 × 100 = 20000, reserved as 22502.
  const std::size_t estimate = bytes / sampled * list.size();
  return estimate + estimate / 8 + 2;
}

// ser_one serves the estimate only, so it must write each element as ser_list does; the output
// itself comes from ser_list alone.
template <class T, class SerOne, class SerList>
std::string write_list(const std::vector<T>& list, SerOne ser_one, SerList ser_list) {
  std::string out;
  out.reserve(estimated_size(list, ser_one));
  json::Writer w(out);
  ser_list(list, w);
  return out;
}

}  // namespace

std::string write_spans(const std::vector<Span>& spans) { return write_list(spans, ser_span, ser_spans); }

std::string write_sessions(const std::vector<Session>& sessions) {
  return write_list(sessions, ser_session, ser_sessions);
}

}  // namespace store
