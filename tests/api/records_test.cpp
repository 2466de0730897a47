// The answer records' readers, as tables of documents and what they read as.
#include <gtest/gtest.h>

#include <string>

#include "api/api.hpp"
#include "api/records.hpp"

namespace {

// The reader's result, or its description; read through the 2xx response
// rule, so an empty body stands for "{}" and trailing text fails.
template <class T>
std::expected<T, std::string> read(const std::string& body) {
  // Status 200 sends the body down the success path; a read failure must come back as an internal
  // error whose message starts with the 30-character prefix "Unexpected answer from vemlo: ",
  // which substr strips so rows match on the reader's own description.
  auto r = api::read_record_answer<T>(200, body);
  if (!r) {
    EXPECT_EQ(r.error().code, "internal");
    EXPECT_TRUE(r.error().message.starts_with("Unexpected answer from vemlo: ")) << r.error().message;
    return std::unexpected(r.error().message.substr(30));
  }
  return std::move(*r);
}

// One document and whether it must read; names, when non-empty, is text the failure's description
// must contain, such as a member name or "twice" for a repeated key.
struct Row {
  std::string body;
  bool ok;
  std::string names = {};  // a failure's description mentions this
};

template <class T>
void check(const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    const auto r = read<T>(row.body);
    // On a mismatch the output shows the body and, for a failure, its description after an arrow.
    EXPECT_EQ(r.has_value(), row.ok) << row.body << (r ? "" : " -> " + r.error());
    if (!r && !row.names.empty()) {
      EXPECT_NE(r.error().find(row.names), std::string::npos) << r.error();
    }
  }
}

// A complete device record and a settings record with every required member and no
// sessionGapSeconds, reused as valid pieces of the larger documents.
const std::string kDevice = R"({"id":"d","kind":"desktop","name":"n","createdAt":"2026-01-01T00:00:00Z"})";
const std::string kSettings = R"({"privateDomains":[],"flushIntervalSeconds":60,"idleTimeoutSeconds":300})";

// Builds a MeResponse document whose settings always hold privateDomains ["a.example"] followed by
// the given members, so each case varies only the numbers.
std::string settings_with(const std::string& members) {
  return R"({"user":{"name":"A"},"device":)" + kDevice + R"(,"settings":{"privateDomains":["a.example"],)" + members +
         "}}";
}

TEST(ApiRecords, TrackerSettingsNumbers) {
  struct Case {
    std::string members;
    bool ok;
    // gap and flush are the expected values, checked only for rows that read; failing rows leave
    // them at their defaults.
    std::optional<std::uint64_t> gap = std::nullopt;
    std::uint64_t flush = 0;
  } cases[] = {
      {R"("flushIntervalSeconds":60,"idleTimeoutSeconds":300)", true, std::nullopt, 60},
      {R"("flushIntervalSeconds":60,"idleTimeoutSeconds":300,"sessionGapSeconds":null)", true, std::nullopt, 60},
      {R"("flushIntervalSeconds":60,"idleTimeoutSeconds":300,"sessionGapSeconds":0)", true, 0, 60},
      {R"("flushIntervalSeconds":18446744073709551615,"idleTimeoutSeconds":0)", true, std::nullopt,
       18446744073709551615ull},
      {R"("flushIntervalSeconds":18446744073709551616,"idleTimeoutSeconds":0)", false},
      {R"("flushIntervalSeconds":-1,"idleTimeoutSeconds":0)", false},
      {R"("flushIntervalSeconds":60.5,"idleTimeoutSeconds":0)", false},
      {R"("flushIntervalSeconds":60.0,"idleTimeoutSeconds":0)", false},
      {R"("flushIntervalSeconds":6e1,"idleTimeoutSeconds":0)", false},
      {R"("flushIntervalSeconds":"60","idleTimeoutSeconds":0)", false},
      {R"("flushIntervalSeconds":60,"idleTimeoutSeconds":0,"sessionGapSeconds":-5)", false},
      {R"("flushIntervalSeconds":60)", false},
  };
  // The rows pin down the number rule: only plain non-negative integer literals read, up to
  // 18446744073709551615 (2^64 - 1), while 2^64, -1, 60.5, 60.0, 6e1 and the string "60" fail;
  // sessionGapSeconds absent or null reads as nullopt and 0 as 0, and a missing idleTimeoutSeconds
  // fails.
  for (const auto& c : cases) {
    const auto r = read<MeResponse>(settings_with(c.members));
    // ASSERT stops at the first row whose outcome differs, since the checks below dereference the
    // result.
    ASSERT_EQ(r.has_value(), c.ok) << c.members << (r ? "" : " -> " + r.error());
    if (!r) continue;
    EXPECT_EQ(r->settings.sessionGapSeconds, c.gap) << c.members;
    EXPECT_EQ(r->settings.flushIntervalSeconds, c.flush) << c.members;
    EXPECT_EQ(r->settings.privateDomains, std::vector<std::string>{"a.example"});
  }
}

TEST(ApiRecords, MeResponse) {
  const std::string user = R"("user":{"name":"Ada"})";
  // Extra keys are ignored at every depth, keys are case-sensitive, a repeated key fails as
  // "twice", trailing text after the object fails, and an empty body, read as "{}", fails on the
  // missing "user"; a null or array top level names the type MeResponse.
  check<MeResponse>({
      {"{" + user + R"(,"device":)" + kDevice + R"(,"settings":)" + kSettings + "}", true},
      // more keys at every level
      {R"({"x":{"deep":[1,{"a":null}]},"user":{"name":"Ada","id":7},"device":{"id":"d","kind":"k","name":"n","createdAt":"c","os":"w"},"settings":{"privateDomains":[],"flushIntervalSeconds":1,"idleTimeoutSeconds":2,"other":true}})",
       true},
      {"{" + user + R"(,"device":)" + kDevice + R"(,"settings":null})", false, "settings"},
      {"{" + user + R"(,"device":)" + kDevice + "}", false, "\"settings\""},
      {R"({"user":{"name":null},"device":)" + kDevice + R"(,"settings":)" + kSettings + "}", false, "name"},
      {R"({"user":{},"device":)" + kDevice + R"(,"settings":)" + kSettings + "}", false, "\"name\""},
      {"{" + user + "," + user + R"(,"device":)" + kDevice + R"(,"settings":)" + kSettings + "}", false, "twice"},
      {"{" + user + R"(,"device":{"id":"d","kind":"k","name":"n"},"settings":)" + kSettings + "}", false, "createdAt"},
      {"{" + user + R"(,"device":)" + kDevice + R"(,"settings":)" + kSettings + "} []", false},
      {R"({"User":{"name":"A"},"device":)" + kDevice + R"(,"settings":)" + kSettings + "}", false, "\"user\""},
      {"", false, "\"user\""},
      {"null", false, "MeResponse"},
      {"[]", false, "MeResponse"},
  });
  const auto me = read<MeResponse>("{" + user + R"(,"device":)" + kDevice + R"(,"settings":)" + kSettings + "}");
  ASSERT_TRUE(me);
  // The device members are given by position as id, kind, name and createdAt, and the absent
  // sessionGapSeconds must read as nullopt.
  EXPECT_EQ(*me, (MeResponse{.user = {"Ada"},
                             .device = {"d", "desktop", "n", "2026-01-01T00:00:00Z"},
                             .settings = {.privateDomains = {},
                                          .flushIntervalSeconds = 60,
                                          .idleTimeoutSeconds = 300,
                                          .sessionGapSeconds = std::nullopt}}));
}

TEST(ApiRecords, CreatePairingResponse) {
  const std::string whole =
      R"({"pairingId":"p","userCode":"ABCD-EFGH","verificationUrl":"https://v.example/pair","pollSecret":"s","expiresAt":"2026-12-17T10:00:00Z","intervalSeconds":5})";
  // intervalSeconds is required and cannot be negative; an empty body fails naming pairingId.
  check<CreatePairingResponse>({
      {whole, true},
      {R"({"pairingId":"p","userCode":"u","verificationUrl":"v","pollSecret":"s","expiresAt":"e"})", false,
       "intervalSeconds"},
      {R"({"pairingId":"p","userCode":"u","verificationUrl":"v","pollSecret":"s","expiresAt":"e","intervalSeconds":-1})",
       false},
      {"", false, "\"pairingId\""},
  });
  EXPECT_EQ(read<CreatePairingResponse>(whole)->intervalSeconds, 5u);
}

TEST(ApiRecords, ExchangePairingResponse) {
  using Approved = ExchangePairingResponse::Approved;
  // status chooses the variant: pending ignores every other member, even ill-typed ones, and
  // approved ignores settings but needs token and device; status must be one of the exact
  // lowercase strings, and an unknown value's description names the accepted ones.
  check<ExchangePairingResponse>({
      {R"({"status":"pending"})", true},
      {R"({"status":"pending","token":7,"device":null})", true},  // other members ignored
      {R"({"token":"t","device":)" + kDevice + R"(,"settings":{"bad":true},"status":"approved"})", true},
      {R"({"status":"approved","token":"t"})", false, "device"},
      {R"({"status":"approved","device":)" + kDevice + "}", false, "token"},
      {R"({"status":"denied"})", false, "\"approved\""},
      {R"({"status":"Pending"})", false, "\"pending\""},
      {R"({"status":0})", false, "status"},
      {R"({"status":null})", false, "status"},
      {R"({"status":"pending","status":"pending"})", false, "twice"},
      {R"({"token":"t"})", false, "\"status\""},
      {"", false, "\"status\""},
  });
  // Members may come in any order: status after token and device must read the same as status
  // first.
  const auto late = read<ExchangePairingResponse>(R"({"token":"t","device":)" + kDevice + R"(,"status":"approved"})");
  const auto early = read<ExchangePairingResponse>(R"({"status":"approved","token":"t","device":)" + kDevice + "}");
  ASSERT_TRUE(late && early);
  EXPECT_EQ(*late, *early);
  ASSERT_TRUE(std::holds_alternative<Approved>(late->result));
  EXPECT_EQ(std::get<Approved>(late->result).token, "t");
  EXPECT_EQ(std::get<Approved>(late->result).device.id, "d");
  EXPECT_TRUE(std::holds_alternative<ExchangePairingResponse::Pending>(
      read<ExchangePairingResponse>(R"({"status":"pending"})")->result));
}

TEST(ApiRecords, PushActivityResponse) {
  // rejected may be absent, reading as an empty list, but not null; in each rejected item id is
  // required, and code may be absent, reading as an empty string, but not null.
  check<PushActivityResponse>({
      {R"({"accepted":0})", true},
      {R"({"accepted":2,"rejected":[{"id":"a","code":"in_future"},{"id":"b"}]})", true},
      {R"({"accepted":["a","b"]})", false, "accepted"},
      {R"({"accepted":1,"rejected":null})", false, "rejected"},
      {R"({"accepted":1,"rejected":[{"code":"x"}]})", false, "\"id\""},
      {R"({"accepted":1,"rejected":[{"id":"a","code":null}]})", false, "code"},
      {"", false, "\"accepted\""},
  });
  const auto r = read<PushActivityResponse>(R"({"accepted":2,"rejected":[{"id":"a","code":"in_future"},{"id":"b"}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rejected, (std::vector<RejectedSession>{{"a", "in_future"}, {"b", ""}}));
  EXPECT_TRUE(read<PushActivityResponse>(R"({"accepted":0})")->rejected.empty());
}

TEST(ApiRecords, ProjectsAndRules) {
  // clientName may be absent or null, both reading as nullopt, while color is required and
  // projects must be an array.
  check<ListProjectsResponse>({
      {R"({"projects":[]})", true},
      {R"({"projects":[{"id":"p","name":"N","code":"C","color":"#fff"},{"id":"q","name":"N","code":"C","color":"#000","clientName":null},{"id":"r","name":"N","code":"C","color":"#000","clientName":"Acme"}]})",
       true},
      {R"({"projects":[{"id":"p","name":"N","code":"C"}]})", false, "color"},
      {R"({"projects":{}})", false, "projects"},
      {"", false, "\"projects\""},
  });
  const auto projects = read<ListProjectsResponse>(
      R"({"projects":[{"id":"p","name":"N","code":"C","color":"#fff"},{"id":"r","name":"N","code":"C","color":"#000","clientName":"Acme"}]})");
  ASSERT_TRUE(projects);
  EXPECT_EQ(projects->projects[0].clientName, std::nullopt);
  EXPECT_EQ(projects->projects[1].clientName, "Acme");

  check<ListRulesResponse>({
      {R"({"rules":[{"id":"r","source":"app","pattern":"code.exe","projectId":"p"}]})", true},
      {R"({"rules":[{"id":"r","source":"app","pattern":"code.exe"}]})", false, "projectId"},
      {"", false, "\"rules\""},
  });
  // A Rule read alone ignores the extra createdAt and rejects a null pattern.
  check<Rule>({
      {R"({"id":"r","source":"app","pattern":"x","projectId":"p","createdAt":"c"})", true},
      {R"({"id":"r","source":"app","pattern":null,"projectId":"p"})", false, "pattern"},
      {"", false, "\"id\""},
  });
}

}  // namespace
