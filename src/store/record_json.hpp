// JSON form of the activity records: one writer and one reader per record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "store/records.hpp"

namespace store {

std::string_view kind_text(SpanKind kind);

void ser_kind(SpanKind kind, json::Writer& w);             // the member "kind"
void ser_web(const WebContext& web, json::Writer& w);      // the member "web"
void ser_context(const AppContext& ctx, json::Writer& w);  // the member "context"
void ser_span(const Span& span, json::Writer& w);
void ser_spans(const std::vector<Span>& spans, json::Writer& w);
void ser_session(const Session& session, json::Writer& w);
void ser_sessions(const std::vector<Session>& sessions, json::Writer& w);
// The whole list as a stored file holds it: the bytes of ser_spans and
// ser_sessions, in a buffer sized up front (see record_json.cpp).
std::string write_spans(const std::vector<Span>& spans);
std::string write_sessions(const std::vector<Session>& sessions);
// The bare objects, for writers that name the member themselves.
void ser_web_object(const WebContext& web, json::Writer& w);
void ser_context_object(const AppContext& ctx, json::Writer& w);

json::Result<SpanKind> de_span_kind(const json::Value& v);
json::Result<std::optional<WebItem>> de_web_item(const json::Value& v);
json::Result<std::optional<WebContext>> de_web_context(const json::Value& v);
json::Result<std::optional<CodeInfo>> de_code_info(const json::Value& v);
json::Result<AppContext> de_app_context(const json::Value& v);
json::Result<Span> de_span(const json::Value& v);
json::Result<std::vector<Span>> de_spans(const json::Value& v);
json::Result<std::vector<SessionSpan>> de_session_span(const json::Value& v);
json::Result<Session> de_session(const json::Value& v);
json::Result<std::vector<Session>> de_sessions(const json::Value& v);

}  // namespace store
