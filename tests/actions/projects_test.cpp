// Loading the account's projects and rules, and a day's time blocks, against
// a local account server.
#include "engine/actions/projects.hpp"

#include <gtest/gtest.h>

#include "api/records.hpp"
#include "engine/core/projects_view.hpp"
#include "server_fixture.hpp"

// Found by argument lookup from the assertions.
static bool operator==(const ProjectsView& a, const ProjectsView& b) {
  // Every field counts, fetchedAt and busy included, so whole-view checks also catch a moved
  // timestamp or a leftover busy flag.
  return a.fetchedAt == b.fetchedAt && a.projects == b.projects && a.rules == b.rules && a.error == b.error &&
         a.busy == b.busy;
}

namespace {

using actions_test::kProjects;
using actions_test::kRules;
using actions_test::kT0;
using actions_test::kToken;
using support::Reply;

// The exact lastError a sign-out leaves; the block failures test uses it to tell a sign-out from
// other errors.
constexpr const char* kSignedOut = "Signed out by vemlo. Connect again.";

// A prior view unlike any server answer (project "old", error "earlier"), so a case can see
// whether a load replaced it; fetched_at sets its age, and nullopt makes it due.
ProjectsView earlier_view(std::optional<std::int64_t> fetched_at) {
  ProjectsView v;
  v.fetchedAt = fetched_at;
  v.projects = {Project{.id = "old", .name = "Old", .code = "O", .color = "#000"}};
  v.rules = {Rule{.id = "r0", .source = "app", .pattern = "x.exe", .projectId = "old"}};
  v.error = "earlier";
  return v;
}

class LoadProjects : public actions_test::ServerTest {};

TEST_F(LoadProjects, LoadsWhenDueAndKeepsTheLastListsOnFailure) {
  const std::int64_t now = clock_.now();
  // What kProjects and kRules should parse into; p1's null clientName comes out as an unset
  // clientName.
  const ProjectsView loaded = [] {
    ProjectsView v;
    v.projects = {Project{.id = "p1", .name = "Site", .code = "S", .color = "#f00"},
                  Project{.id = "p2", .name = "App", .code = "A", .color = "#0f0", .clientName = "Acme"}};
    v.rules = {Rule{.id = "r1", .source = "web", .pattern = "a.com", .projectId = "p1"}};
    return v;
  }();
  const Reply ok_projects{.body = kProjects};
  const Reply ok_rules{.body = kRules};
  struct Case {
    const char* name;
    std::optional<ProjectsView> before;
    bool force;
    actions_test::Routes routes;
    // Requests expected, in order, as "METHOD target"; empty means the server must not be asked.
    std::vector<std::string> sent;
    // The view afterwards; fetchedAt is checked apart: the clock's time
    // exactly when a request was answered.
    std::optional<ProjectsView> after;
  };
  const auto with_error = [](ProjectsView v, std::string e) {
    v.error = std::move(e);
    return v;
  };
  const std::vector<std::string> both = {"GET /api/v1/projects", "GET /api/v1/rules"};
  // A load is due once 60'000 ms have passed since fetchedAt: 59'999 ms sends nothing, 60'000
  // reloads, a future fetchedAt counts as fresh and force skips the check. Failures keep the
  // earlier lists and set the error to the server's message, else "HTTP" and the status. Expected
  // views use fetchedAt 0 because fetchedAt is compared apart.
  const Case cases[] = {
      {"no view yet",
       std::nullopt,
       false,
       {{"GET /api/v1/projects", ok_projects}, {"GET /api/v1/rules", ok_rules}},
       both,
       loaded},
      {"a view never loaded",
       ProjectsView{},
       false,
       {{"GET /api/v1/projects", ok_projects}, {"GET /api/v1/rules", ok_rules}},
       both,
       loaded},
      {"loaded 30 s ago", earlier_view(now - 30'000), false, {}, {}, earlier_view(now - 30'000)},
      {"loaded 59.999 s ago", earlier_view(now - 59'999), false, {}, {}, earlier_view(now - 59'999)},
      {"loaded 60 s ago",
       earlier_view(now - 60'000),
       false,
       {{"GET /api/v1/projects", ok_projects}, {"GET /api/v1/rules", ok_rules}},
       both,
       loaded},
      {"loaded in the future (the clock went back)",
       earlier_view(now + 5'000),
       false,
       {},
       {},
       earlier_view(now + 5'000)},
      {"forced within the minute",
       earlier_view(now - 1'000),
       true,
       {{"GET /api/v1/projects", ok_projects}, {"GET /api/v1/rules", ok_rules}},
       both,
       loaded},
      {"projects fail: the earlier lists stay, no rules asked",
       earlier_view(now - 61'000),
       false,
       {{"GET /api/v1/projects", Reply{.status = 503, .body = R"({"error":{"code":"down","message":"Try later"}})"}}},
       {"GET /api/v1/projects"},
       with_error(earlier_view(0), "Try later")},
      {"rules fail: the projects just read are not kept",
       earlier_view(std::nullopt),
       false,
       {{"GET /api/v1/projects", ok_projects}, {"GET /api/v1/rules", Reply{.status = 500, .body = "<html>"}}},
       both,
       with_error(earlier_view(0), "HTTP 500")},
      {"an unreadable answer",
       std::nullopt,
       false,
       {{"GET /api/v1/projects", Reply{.body = R"({"projects":[{"id":"p1"}]})"}}},
       {"GET /api/v1/projects"},
       std::nullopt /* checked below by prefix */},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only this case's requests and host calls should be counted.
    server_.clear();
    host_->clear();
    // Replaces the whole table, so any unlisted request answers 404.
    routes(c.routes);
    {
      // The guard is released before the load: the fixture fails any request or host call made
      // under the engine lock.
      auto g = shared_.lock();
      g->projects.reset();
      if (c.before) g->projects = *c.before;
    }
    engine::load_projects(shared_, c.force);
    EXPECT_EQ(sent(), c.sent);
    for (const auto& r : server_.requests()) EXPECT_EQ(r.header("authorization"), std::string("Bearer ") + kToken);

    auto g = shared_.lock();
    ASSERT_TRUE(g->projects);
    ProjectsView got = *g->projects;
    EXPECT_FALSE(got.busy);
    EXPECT_TRUE(g->connected());
    EXPECT_FALSE(g->state_dirty);  // the view is not stored
    g.unlock();
    // No request means no notification and an unchanged fetchedAt; any request, failed or not,
    // sets fetchedAt to now and notifies once ("projects fail" moves it from now - 61'000 to now).
    if (c.sent.empty()) {
      EXPECT_EQ(changes(), 0u);
      EXPECT_EQ(got.fetchedAt, c.before->fetchedAt);
    } else {
      EXPECT_EQ(changes(), 1u);
      EXPECT_EQ(got.fetchedAt, now);
    }
    // Only the unreadable answer has no expected view: its message is fixed just up to the prefix,
    // and no partly read project is kept.
    if (!c.after) {
      ASSERT_TRUE(got.error);
      EXPECT_TRUE(got.error->starts_with("Unexpected answer from vemlo: ")) << *got.error;
      EXPECT_TRUE(got.projects.empty());
      continue;
    }
    // Field by field, since fetchedAt was already checked against the clock.
    EXPECT_EQ(got.projects, c.after->projects);
    EXPECT_EQ(got.rules, c.after->rules);
    EXPECT_EQ(got.error, c.after->error);
  }
}

// A failed load also stamps fetchedAt, so at kT0 + 59'999 nothing is sent.
TEST_F(LoadProjects, AFailedLoadAlsoWaitsTheMinute) {
  route("GET /api/v1/projects", Reply{.status = 502, .body = ""});
  engine::load_projects(shared_, false);
  clock_.set(kT0 + 59'999);
  engine::load_projects(shared_, false);
  EXPECT_EQ(sent(), std::vector<std::string>{"GET /api/v1/projects"});
  // An empty body carries no server message, so the error comes from the status.
  EXPECT_EQ(shared_.lock()->projects->error, "HTTP 502");
  EXPECT_EQ(shared_.lock()->projects->fetchedAt, kT0);

  // At exactly a minute the load is due: one earlier request plus projects and rules gives three.
  routes({{"GET /api/v1/projects", Reply{.body = kProjects}}, {"GET /api/v1/rules", Reply{.body = kRules}}});
  clock_.set(kT0 + 60'000);
  engine::load_projects(shared_, false);
  EXPECT_EQ(sent().size(), 3u);
  auto g = shared_.lock();
  EXPECT_FALSE(g->projects->error);
  EXPECT_EQ(g->projects->fetchedAt, kT0 + 60'000);
  EXPECT_EQ(g->projects->projects.size(), 2u);
}

// Missing connection, token or both: even a forced load sends nothing, creates no view and does
// not notify.
TEST_F(LoadProjects, NothingWithoutALink) {
  struct Case {
    bool connection;
    bool token;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    {
      auto g = shared_.lock();
      if (!c.connection) g->connection.reset();
      if (!c.token) g->device_token.reset();
    }
    engine::load_projects(shared_, true);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(shared_.lock()->projects);
    EXPECT_EQ(changes(), 0u);
    // The resets above outlast the case, so both parts are restored.
    link();
  }
}

// A 401 on either request clears token and connection and removes the view instead of giving it an
// error.
TEST_F(LoadProjects, A401SignsOutAndLeavesTheViewToTheSignOut) {
  for (const char* failing : {"GET /api/v1/projects", "GET /api/v1/rules"}) {
    SCOPED_TRACE(failing);
    server_.clear();
    // Projects succeed unless overridden next, so in the rules round the 401 comes after projects
    // were read.
    routes({{"GET /api/v1/projects", Reply{.body = kProjects}}});
    route(failing, Reply{.status = 401, .body = R"({"error":{"code":"unauthorized","message":"Bad token"}})"});
    shared_.lock()->projects = earlier_view(std::nullopt);
    engine::load_projects(shared_, false);
    auto g = shared_.lock();
    EXPECT_FALSE(g->device_token);
    EXPECT_FALSE(g->connection);
    EXPECT_FALSE(g->projects);
    EXPECT_EQ(g->sync.lastError, kSignedOut);
    g.unlock();
    link();
  }
}

TEST_F(LoadProjects, AnAnswerForAnEarlierLinkChangesNothing) {
  routes({{"GET /api/v1/projects", Reply{.body = kProjects}}, {"GET /api/v1/rules", Reply{.status = 401, .body = ""}}});
  // While the requests run the device is signed out and paired again.
  during_request_ = [this](const support::SeenRequest& r) {
    // Runs in the server handler before the answer, with the engine lock free; at the projects
    // request it swaps the token, so the later rules 401 answers a link that is gone.
    if (r.target != "/api/v1/projects") return;
    auto g = shared_.lock();
    g->device_token = "tok-2";
    g->projects = earlier_view(std::nullopt);
  };
  engine::load_projects(shared_, true);
  auto g = shared_.lock();
  // The 401 is ignored: no sign-out, no lastError, and the view put in place during the request
  // stands.
  EXPECT_EQ(g->device_token, "tok-2");  // the stale 401 signed nobody out
  EXPECT_TRUE(g->connection);
  EXPECT_EQ(*g->projects, earlier_view(std::nullopt));
  EXPECT_FALSE(g->sync.lastError);
  g.unlock();

  // A good answer for the earlier link is not applied either.
  routes({{"GET /api/v1/projects", Reply{.body = kProjects}}, {"GET /api/v1/rules", Reply{.body = kRules}}});
  // The token now changes during the rules request, so even a full success belongs to the old link
  // and is dropped.
  during_request_ = [this](const support::SeenRequest& r) {
    if (r.target == "/api/v1/rules") shared_.lock()->device_token = "tok-3";
  };
  engine::load_projects(shared_, true);
  EXPECT_EQ(*shared_.lock()->projects, earlier_view(std::nullopt));
}

// ---- day blocks -----------------------------------------------------------

class Blocks : public actions_test::ServerTest {};

// The day is checked for shape only: month 13, day 45 still reaches the server.
TEST_F(Blocks, PassesTheAnswerThroughWithSortedKeysAndTheSameNumbers) {
  route(
      "GET /api/v1/blocks?day=2024-13-45",
      Reply{
          .body =
              R"( {"reviewCount":2,"loggedMinutes":12.5,"blocks":[{"z":1,"a":-3,"m":{"y":true,"b":null,"B":"é\u0001"}},)"
              R"([3,2,1]],"big":18446744073709551615,"min":-9223372036854775808,"e":1e300,"f":0.1,"tiny":5e-324} )"});
  auto r = fetch_blocks(shared_, "2024-13-45");
  ASSERT_TRUE(r) << r.error();
  // Re-serialized with keys in byte order ("B" before "b") and no spaces; escapes and the 64-bit
  // extremes survive, and 1e300 is written 1e+300.
  EXPECT_EQ(*r,
            R"({"big":18446744073709551615,"blocks":[{"a":-3,"m":{"B":"é\u0001","b":null,"y":true},"z":1},[3,2,1]],)"
            R"("e":1e+300,"f":0.1,"loggedMinutes":12.5,"min":-9223372036854775808,"reviewCount":2,"tiny":5e-324})");
  EXPECT_EQ(sent(), std::vector<std::string>{"GET /api/v1/blocks?day=2024-13-45"});
  EXPECT_EQ(server_.requests()[0].header("authorization"), std::string("Bearer ") + kToken);
  EXPECT_EQ(changes(), 0u);
}

TEST_F(Blocks, NumbersKeepTheirExactValues) {
  // Seventeen significant digits, which a fast but inexact parse moves by a
  // unit in the last place; and a number beyond a double's range, which must
  // not cost the others their values.
  route("GET /api/v1/blocks?day=2024-01-05",
        Reply{.body =
                  R"({"a":474.59380568556355,"b":888.42031245570922,"c":8.2506008486946184e+20,"d":12.5,"e":1e400})"});
  auto r = fetch_blocks(shared_, "2024-01-05");
  ASSERT_TRUE(r) << r.error();
  // b loses a final digit that does not change its double, c prints as its double's exact integer,
  // and the out-of-range e becomes 0 without disturbing the rest.
  EXPECT_EQ(*r, R"({"a":474.59380568556355,"b":888.4203124557092,"c":825060084869461835776,"d":12.5,"e":0})");
}

TEST_F(Blocks, Failures) {
  struct Case {
    const char* name;
    std::string day;
    bool linked;
    bool token;
    std::optional<Reply> reply;
    std::string error;
    bool request;
    bool signed_out;
  };
  // Bad days fail as "Invalid day", missing link parts as not-connected, both without a request;
  // answered failures give the server's message when the body has one, else the status, and a 401
  // also signs out.
  const Case cases[] = {
      {"nine bytes", "2024-1-05", true, true, std::nullopt, "Invalid day", false, false},
      {"a slash", "2024/01/05", true, true, std::nullopt, "Invalid day", false, false},
      {"a query in the day", "2024-01-0&", true, true, std::nullopt, "Invalid day", false, false},
      {"longer", "2024-01-05T00", true, true, std::nullopt, "Invalid day", false, false},
      {"not linked", "2024-01-05", false, false, std::nullopt, "not-connected", false, false},
      {"a connection but no token", "2024-01-05", true, false, std::nullopt, "not-connected", false, false},
      {"a token but no connection", "2024-01-05", false, true, std::nullopt, "not-connected", false, false},
      {"server error", "2024-01-05", true, true, Reply{.status = 500, .body = "oops"}, "HTTP 500", true, false},
      {"server's message", "2024-01-05", true, true,
       Reply{.status = 404, .body = R"({"error":{"code":"nope","message":"No such day"}})"}, "No such day", true,
       false},
      {"401 signs out and still fails", "2024-01-05", true, true,
       Reply{.status = 401, .body = R"({"error":{"code":"unauthorized","message":"Token revoked"}})"}, "Token revoked",
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.clear();
    // Relinks first, since an earlier case may have signed out.
    link();
    {
      auto g = shared_.lock();
      if (!c.linked) g->connection.reset();
      if (!c.token) g->device_token.reset();
      // Clears lastError so a past sign-out message does not leak into this case.
      g->sync = SyncStatus{};
    }
    routes({});
    if (c.reply) route("GET /api/v1/blocks?day=" + c.day, *c.reply);
    auto r = fetch_blocks(shared_, c.day);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(server_.requests().size(), c.request ? 1u : 0u);
    auto g = shared_.lock();
    // No token either because the 401 signed out or because the case had none.
    EXPECT_EQ(!g->device_token, c.signed_out || !c.token);
    EXPECT_EQ(g->sync.lastError == kSignedOut, c.signed_out);
  }
}

TEST_F(Blocks, NoAnswerIsTheTransportsMessageWithoutASignOut) {
  // Nothing listens on port 1, so no HTTP answer arrives.
  shared_.lock()->connection->baseUrl = "http://127.0.0.1:1";
  auto r = fetch_blocks(shared_, "2024-01-05");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  // No answer means no 401, so the link stays.
  EXPECT_TRUE(shared_.lock()->connected());
}

}  // namespace
