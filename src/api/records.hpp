// The records the account server answers with, and their strict readers.
// Device and TrackerSettings are also stored in state.json and are declared
// and read with the stored state, by the same field tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/json.hpp"
#include "store/state.hpp"

struct MeUser {
  std::string name;
  bool operator==(const MeUser&) const = default;
};

// GET "/me".
struct MeResponse {
  MeUser user;
  Device device;
  TrackerSettings settings;
  bool operator==(const MeResponse&) const = default;
};

// POST "/pairings".
struct CreatePairingResponse {
  std::string pairingId;
  std::string userCode;
  std::string verificationUrl;
  std::string pollSecret;
  std::string expiresAt;  // RFC 3339
  std::uint64_t intervalSeconds = 0;
  bool operator==(const CreatePairingResponse&) const = default;
};

// POST "/pairings/{}/exchange": told apart by the member "status".
struct ExchangePairingResponse {
  struct Pending {
    bool operator==(const Pending&) const = default;
  };
  struct Approved {
    std::string token;
    Device device;
    bool operator==(const Approved&) const = default;
  };
  std::variant<Pending, Approved> result;
  bool operator==(const ExchangePairingResponse&) const = default;
};

struct RejectedSession {
  std::string id;
  std::string code;  // "in_future": the computer's clock is ahead
  bool operator==(const RejectedSession&) const = default;
};

// POST "/activity".
struct PushActivityResponse {
  std::uint64_t accepted = 0;
  std::vector<RejectedSession> rejected;
  bool operator==(const PushActivityResponse&) const = default;
};

struct Project {
  std::string id;
  std::string name;
  std::string code;
  std::string color;
  std::optional<std::string> clientName;
  bool operator==(const Project&) const = default;
};

// GET "/projects".
struct ListProjectsResponse {
  std::vector<Project> projects;
  bool operator==(const ListProjectsResponse&) const = default;
};

// A rule that assigns matching activity to a project; also the answer of
// POST "/rules".
struct Rule {
  std::string id;
  std::string source;
  std::string pattern;
  std::string projectId;
  bool operator==(const Rule&) const = default;
};

// GET "/rules".
struct ListRulesResponse {
  std::vector<Rule> rules;
  bool operator==(const ListRulesResponse&) const = default;
};

namespace api {

// Reads a whole answer document as record T: keys matched exactly, unknown
// keys skipped, a key twice refused, a missing required key named.
template <class T>
json::Result<T> read_answer(const json::Value& v);

template <>
json::Result<MeResponse> read_answer<MeResponse>(const json::Value& v);
template <>
json::Result<CreatePairingResponse> read_answer<CreatePairingResponse>(const json::Value& v);
template <>
json::Result<ExchangePairingResponse> read_answer<ExchangePairingResponse>(const json::Value& v);
template <>
json::Result<PushActivityResponse> read_answer<PushActivityResponse>(const json::Value& v);
template <>
json::Result<ListProjectsResponse> read_answer<ListProjectsResponse>(const json::Value& v);
template <>
json::Result<ListRulesResponse> read_answer<ListRulesResponse>(const json::Value& v);
template <>
json::Result<Rule> read_answer<Rule>(const json::Value& v);
template <>
json::Result<Project> read_answer<Project>(const json::Value& v);

}  // namespace api
