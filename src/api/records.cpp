#include "api/records.hpp"

#include "store/state_json.hpp"

namespace api {

using json::Field;
using json::nested;
using json::plain;
using json::Presence;
using json::Result;
using json::Value;

namespace {

// The account's settings in an answer are never null; the stored form may be.
Result<TrackerSettings> de_settings(const Value& v) {
  if (v.IsNull()) return json::fail("TrackerSettings: expected an object, got null");
  auto s = store::de_tracker_settings(v);
  if (!s) return std::unexpected(std::move(s.error()));
  return std::move(**s);
}

const Field<MeUser> kMeUserFields[] = {
    {"name", Presence::required, plain<MeUser, &MeUser::name>},
};
Result<MeUser> de_me_user(const Value& v) { return json::read_record(v, "MeUser", kMeUserFields); }

const Field<MeResponse> kMeFields[] = {
    {"user", Presence::required, nested<MeResponse, &MeResponse::user, de_me_user>},
    {"device", Presence::required, nested<MeResponse, &MeResponse::device, store::de_device>},
    {"settings", Presence::required, nested<MeResponse, &MeResponse::settings, de_settings>},
};

const Field<CreatePairingResponse> kCreatePairingFields[] = {
    {"pairingId", Presence::required, plain<CreatePairingResponse, &CreatePairingResponse::pairingId>},
    {"userCode", Presence::required, plain<CreatePairingResponse, &CreatePairingResponse::userCode>},
    {"verificationUrl", Presence::required, plain<CreatePairingResponse, &CreatePairingResponse::verificationUrl>},
    {"pollSecret", Presence::required, plain<CreatePairingResponse, &CreatePairingResponse::pollSecret>},
    {"expiresAt", Presence::required, plain<CreatePairingResponse, &CreatePairingResponse::expiresAt>},
    {"intervalSeconds", Presence::required, plain<CreatePairingResponse, &CreatePairingResponse::intervalSeconds>},
};

using Approved = ExchangePairingResponse::Approved;
const Field<Approved> kApprovedFields[] = {
    {"token", Presence::required, plain<Approved, &Approved::token>},
    {"device", Presence::required, nested<Approved, &Approved::device, store::de_device>},
};

const Field<RejectedSession> kRejectedFields[] = {
    {"id", Presence::required, plain<RejectedSession, &RejectedSession::id>},
    {"code", Presence::defaulted, plain<RejectedSession, &RejectedSession::code>},
};
Result<RejectedSession> de_rejected(const Value& v) { return json::read_record(v, "RejectedSession", kRejectedFields); }
Result<std::vector<RejectedSession>> de_rejected_list(const Value& v) { return json::read_list(v, de_rejected); }

const Field<PushActivityResponse> kPushFields[] = {
    {"accepted", Presence::required, plain<PushActivityResponse, &PushActivityResponse::accepted>},
    {"rejected", Presence::defaulted, nested<PushActivityResponse, &PushActivityResponse::rejected, de_rejected_list>},
};

const Field<Project> kProjectFields[] = {
    {"id", Presence::required, plain<Project, &Project::id>},
    {"name", Presence::required, plain<Project, &Project::name>},
    {"code", Presence::required, plain<Project, &Project::code>},
    {"color", Presence::required, plain<Project, &Project::color>},
    {"clientName", Presence::optional, plain<Project, &Project::clientName>},
};
Result<Project> de_project(const Value& v) { return json::read_record(v, "Project", kProjectFields); }
Result<std::vector<Project>> de_projects(const Value& v) { return json::read_list(v, de_project); }

const Field<ListProjectsResponse> kProjectsFields[] = {
    {"projects", Presence::required, nested<ListProjectsResponse, &ListProjectsResponse::projects, de_projects>},
};

const Field<Rule> kRuleFields[] = {
    {"id", Presence::required, plain<Rule, &Rule::id>},
    {"source", Presence::required, plain<Rule, &Rule::source>},
    {"pattern", Presence::required, plain<Rule, &Rule::pattern>},
    {"projectId", Presence::required, plain<Rule, &Rule::projectId>},
};
Result<Rule> de_rule(const Value& v) { return json::read_record(v, "Rule", kRuleFields); }
Result<std::vector<Rule>> de_rules(const Value& v) { return json::read_list(v, de_rule); }

const Field<ListRulesResponse> kRulesFields[] = {
    {"rules", Presence::required, nested<ListRulesResponse, &ListRulesResponse::rules, de_rules>},
};

constexpr std::string_view kExchange = "ExchangePairingResponse";

}  // namespace

template <>
Result<MeResponse> read_answer<MeResponse>(const Value& v) {
  return json::read_record(v, "MeResponse", kMeFields);
}

template <>
Result<CreatePairingResponse> read_answer<CreatePairingResponse>(const Value& v) {
  return json::read_record(v, "CreatePairingResponse", kCreatePairingFields);
}

// The variant is chosen by "status" wherever it stands among the members, so
// the whole object is looked at before any variant is read.
template <>
Result<ExchangePairingResponse> read_answer<ExchangePairingResponse>(const Value& v) {
  if (!v.IsObject()) return json::detail::type_error(kExchange, "an object");
  const Value* status = nullptr;
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    if (json::as_view(m->name) != "status") continue;
    if (status != nullptr) return json::fail(std::string(kExchange) + ": key \"status\" given twice");
    status = &m->value;
  }
  if (status == nullptr) return json::fail(std::string(kExchange) + ": missing \"status\"");
  if (!status->IsString()) return json::fail(std::string(kExchange) + ".status: expected a string");
  const std::string_view s = json::as_view(*status);
  if (s == "pending") return ExchangePairingResponse{ExchangePairingResponse::Pending{}};
  if (s == "approved") {
    auto approved = json::read_record(v, "ExchangePairingResponse::Approved", kApprovedFields);
    if (!approved) return std::unexpected(std::move(approved.error()));
    return ExchangePairingResponse{std::move(*approved)};
  }
  return json::fail(std::string(kExchange) + ".status: unknown variant \"" + std::string(s) +
                    "\", expected \"pending\" or \"approved\"");
}

template <>
Result<PushActivityResponse> read_answer<PushActivityResponse>(const Value& v) {
  return json::read_record(v, "PushActivityResponse", kPushFields);
}

template <>
Result<ListProjectsResponse> read_answer<ListProjectsResponse>(const Value& v) {
  return json::read_record(v, "ListProjectsResponse", kProjectsFields);
}

template <>
Result<ListRulesResponse> read_answer<ListRulesResponse>(const Value& v) {
  return json::read_record(v, "ListRulesResponse", kRulesFields);
}

template <>
Result<Rule> read_answer<Rule>(const Value& v) {
  return de_rule(v);
}

template <>
Result<Project> read_answer<Project>(const Value& v) {
  return de_project(v);
}

}  // namespace api
