// Assigning activity to a project through the dispatcher, against a local
// account server: which rules are created, with which bodies, and what the
// projects view and the sync status show afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "api/records.hpp"
#include "engine/actions/dispatcher.hpp"
#include "engine/core/projects_view.hpp"
#include "engine/link/server_link.hpp"
#include "server_fixture.hpp"
#include "support/eventually.hpp"

namespace {

using A = Action;
using actions_test::kProjects;
using actions_test::kRules;
using support::Reply;

// The one answer for every rule request that succeeds: 201 with a rule record, the same record
// whatever was posted.
const Reply kCreated{.status = 201, .body = R"({"id":"r9","source":"web","pattern":"x","projectId":"p1"})"};

// The rule body the dispatcher is expected to send, with members in the order pattern, projectId,
// source; the texts are pasted in unescaped, so only plain ones may be passed.
std::string body(std::string pattern, std::string project, std::string source) {
  return R"({"pattern":")" + pattern + R"(","projectId":")" + project + R"(","source":")" + source + R"("})";
}

class AssignProject : public actions_test::ServerTest {
 protected:
  // Bodies of the rule requests, in order.
  std::vector<std::string> rule_bodies() const {
    // Only POSTs are rule creations; every other request belongs to the reload.
    std::vector<std::string> out;
    for (const auto& r : server_.requests())
      if (r.method == "POST") out.push_back(r.body);
    return out;
  }
  // Copies the view under the lock; the view must exist, since it is dereferenced.
  ProjectsView view() { return *shared_.lock()->projects; }
};

// Each case runs one assignment to project P and checks the bodies sent, the single reload, the
// view's final error and busy flag, and the count of changes.
TEST_F(AssignProject, Outcomes) {
  // A 422 with two issues; the expected message shows only the first one, as (path: message).
  const Reply invalid{
      .status = 422,
      .body =
          R"({"error":{"code":"invalid","message":"Invalid input","issues":[{"path":"pattern","message":"Too long"},{"path":"x","message":"y"}]}})"};
  // The repo target is skipped, and of the other five only the first four are sent, so late.exe
  // never goes out.
  const std::vector<RuleTarget> six = {{"web", "a.com"}, {"repo", "r"},    {"app", "code.exe"},
                                       {"code", "gh/x"}, {"web", "b.com"}, {"app", "late.exe"}};
  struct Case {
    const char* name;
    std::vector<RuleTarget> targets;
    std::function<Reply(int)> rule_reply;  // by the request's number, from 0
    std::optional<Reply> projects;         // the reload's answer; none: the lists
    std::vector<std::string> bodies;
    bool reload;
    std::optional<std::string> error;
  };
  const std::vector<std::string> four = {body("a.com", "P", "web"), body("code.exe", "P", "app"),
                                         body("gh/x", "P", "code"), body("b.com", "P", "web")};
  // The fourth case shows that source names compare exactly (Web is not web) and that an empty
  // target is skipped, yet the reload still runs.
  const Case cases[] = {
      {"skipped sources do not count, at most four are sent", six, [&](int) { return kCreated; }, std::nullopt, four,
       true, std::nullopt},
      {"an empty body counts as an empty rule, which does not read",
       {{"web", "a.com"}, {"app", "b"}},
       [](int) { return Reply{.status = 204, .body = ""}; },
       std::nullopt,
       {body("a.com", "P", "web")},
       true,
       "Could not assign: Unexpected answer from vemlo: "},
      {"the second answers 422: the walk stops, the view shows the server's message",
       six,
       [&](int n) { return n == 1 ? invalid : kCreated; },
       std::nullopt,
       {body("a.com", "P", "web"), body("code.exe", "P", "app")},
       true,
       "Could not assign: Invalid input (pattern: Too long)"},
      {"no target qualifies: only the reload",
       {{"repo", "r"}, {"Web", "a"}, {"", ""}},
       [](int) { return kCreated; },
       std::nullopt,
       {},
       true,
       std::nullopt},
      {"a failed reload after success keeps the reload's error",
       {{"web", "a.com"}},
       [](int) { return kCreated; },
       Reply{.status = 503, .body = R"({"error":{"message":"Try later"}})"},
       {body("a.com", "P", "web")},
       true,
       "Try later"},
      {"a failed reload after a failed assignment shows the assignment's",
       {{"web", "a.com"}},
       [](int) { return Reply{.status = 500, .body = ""}; },
       Reply{.status = 503, .body = R"({"error":{"message":"Try later"}})"},
       {body("a.com", "P", "web")},
       true,
       "Could not assign: HTTP 500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.clear();
    host_->clear();
    shared_.lock()->projects.reset();
    // n numbers the rule requests from 0 for rule_reply, and m makes each handler call count and
    // check in one step.
    int n = 0;
    std::mutex m;
    server_.set_handler([&](const support::SeenRequest& r) {
      // The handler must find the shared state unlocked, so the dispatcher may not hold the lock
      // while a request is in flight.
      EXPECT_TRUE(shared_.try_lock().has_value());
      if (r.method == "POST") {
        std::lock_guard l(m);
        // Busy shows while the rules are created.
        EXPECT_TRUE(shared_.lock()->projects->busy);
        return c.rule_reply(n++);
      }
      // For the reload, the projects list gets the case's answer or the two-project default, and
      // any other request gets the rules list.
      if (r.target == "/api/v1/projects") return c.projects ? *c.projects : Reply{.body = kProjects};
      return Reply{.body = kRules};
    });
    // The checks below run right after act returns, without waiting.
    engine::act(shared_, Action{A::AssignProject{"P", c.targets}});

    EXPECT_EQ(rule_bodies(), c.bodies);
    for (const auto& r : server_.requests()) {
      if (r.method != "POST") continue;
      // Every rule request goes to the same endpoint as JSON, with the device token as bearer.
      EXPECT_EQ(r.target, "/api/v1/rules");
      EXPECT_EQ(r.header("content-type"), "application/json");
      EXPECT_EQ(r.header("authorization"), std::string("Bearer ") + actions_test::kToken);
    }
    const auto reqs = sent();
    // There is exactly one projects reload per case, even when no rule was sent or one failed.
    EXPECT_EQ(std::count(reqs.begin(), reqs.end(), "GET /api/v1/projects"), c.reload ? 1 : 0);
    const ProjectsView v = view();
    EXPECT_FALSE(v.busy);
    // An expected error ending in ": " is only a prefix; the rest of that message is not pinned.
    if (c.error && c.error->ends_with(": ")) {
      ASSERT_TRUE(v.error);
      EXPECT_TRUE(v.error->starts_with(*c.error)) << *v.error;
    } else {
      EXPECT_EQ(v.error, c.error);
    }
    // With the default lists, the view holds the two listed projects.
    if (!c.projects) {
      EXPECT_EQ(v.projects.size(), 2u);
    }
    // busy on, the reload, the end of the assignment.
    EXPECT_EQ(changes(), 3u);
    EXPECT_FALSE(shared_.lock()->sync.lastError);  // rule requests touch the sync status only on 401
  }
}

// A 401 on the first rule ends the walk and signs out: the second target is never sent, no reload
// follows, the connection and the last success are cleared, and the view is dropped.
TEST_F(AssignProject, A401SignsOutWithoutReloading) {
  route("POST /api/v1/rules", Reply{.status = 401, .body = R"({"error":{"code":"unauthorized","message":"Revoked"}})"});
  shared_.lock()->projects = ProjectsView{.error = "old"};
  engine::act(shared_, Action{A::AssignProject{"P", {{"app", "a.exe"}, {"web", "b.com"}}}});
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/v1/rules"});
  auto g = shared_.lock();
  EXPECT_FALSE(g->connected());
  EXPECT_FALSE(g->connection);
  EXPECT_EQ(g->sync.lastError, "Signed out by vemlo. Connect again.");
  EXPECT_FALSE(g->sync.lastOkAt);
  // The sign-out removed the view; nothing brought it back.
  EXPECT_FALSE(g->projects);
}

// Without a device token the action does nothing at all: no request, no view and no notification.
TEST_F(AssignProject, NothingWithoutALink) {
  shared_.lock()->device_token.reset();
  engine::act(shared_, Action{A::AssignProject{"P", {{"web", "a.com"}}}});
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(shared_.lock()->projects);
  EXPECT_EQ(changes(), 0u);
}

// However the assignment ends, the view it made busy is not left busy.
TEST_F(AssignProject, NoWayOutLeavesTheViewBusy) {
  struct Case {
    const char* name;
    // Runs at the first call into the host (when `early`, before the busy
    // flag is set; else during it) or during the rule request.
    std::function<void()> meanwhile;
    bool early;
    bool at_request;
    std::vector<std::string> sent;
  };
  const auto sign_out = [this] { engine::disconnect(shared_, false); };
  const auto linked_anew = [this] { shared_.lock()->device_token = "tok-2"; };
  const Case cases[] = {
      {"signed out between the link check and the busy flag", sign_out, true, false, {}},
      {"signed out just after the busy flag", sign_out, false, false, {}},
      {"signed out during the request", sign_out, false, true, {"POST /api/v1/rules"}},
      {"linked anew during the request, the view kept", linked_anew, false, true, {"POST /api/v1/rules"}},
  };
  // Each case pairs anew, since an earlier case may have signed out, and starts from a view that
  // is not busy.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link();
    server_.clear();
    shared_.lock()->projects = ProjectsView{.error = "kept"};
    route("POST /api/v1/rules", kCreated);
    bool done = false;
    // meanwhile must run once, although the host or the server may be called many times.
    const auto once = [&] {
      if (done) return;
      done = true;
      c.meanwhile();
    };
    // A pending change makes the link check notify, which is the first host call.
    shared_.lock()->changed = c.early;
    // The host hook fires only in the cases that act before the request; the others fire from the
    // server's handler.
    host_->on_call = c.at_request ? std::function<void()>() : std::function<void()>(once);
    during_request_ = [&](const support::SeenRequest&) {
      if (c.at_request) once();
    };
    engine::act(shared_, Action{A::AssignProject{"P", {{"web", "a.com"}}}});
    // Cleared so that later calls in the fixture run no hook.
    host_->on_call = nullptr;
    during_request_ = nullptr;
    EXPECT_TRUE(done);
    EXPECT_EQ(sent(), c.sent);
    auto g = shared_.lock();
    // Whether the sign-out removed the view or it was kept, it must not be left busy.
    EXPECT_FALSE(g->projects && g->projects->busy);
  }
}

// Quotes, backslashes and control characters must be escaped, while é and the slash go out as they
// are, in both pattern and projectId.
TEST_F(AssignProject, TheBodyKeepsTheTextsExactly) {
  route("POST /api/v1/rules", kCreated);
  engine::act(shared_, Action{A::AssignProject{"p\"1", {{"web", "a\\b \"c\" é\u0001/"}}}});
  ASSERT_EQ(rule_bodies().size(), 1u);
  EXPECT_EQ(rule_bodies()[0], R"({"pattern":"a\\b \"c\" é\u0001/","projectId":"p\"1","source":"web"})");
}

// ---- several actions at once ----------------------------------------------

TEST_F(AssignProject, TwoAssignmentsAtOnceEndConsistent) {
  // Each rule request waits in the handler until the other one arrives, so the test ends only if
  // both assignments can have a request in flight at once.
  std::latch both_sending(2);
  // With two actions running, the lock may be free or taken by the other one:
  // the lock checks of the other tests do not apply here.
  host_->on_call = nullptr;
  server_.set_handler([&](const support::SeenRequest& r) {
    if (r.method == "POST" && r.body.find("first") != std::string::npos) both_sending.arrive_and_wait();
    if (r.method == "POST" && r.body.find("second") != std::string::npos) both_sending.arrive_and_wait();
    if (r.method == "POST") return kCreated;
    return Reply{.body = r.target == "/api/v1/projects" ? kProjects : kRules};
  });
  std::thread a([&] { engine::act(shared_, Action{A::AssignProject{"P", {{"web", "first"}}}}); });
  std::thread b([&] { engine::act(shared_, Action{A::AssignProject{"P", {{"web", "second"}}}}); });
  a.join();
  b.join();
  // Both rules were posted, and the final view is complete: not busy, no error, and the reload's
  // two projects.
  EXPECT_EQ(rule_bodies().size(), 2u);
  const ProjectsView v = view();
  EXPECT_FALSE(v.busy);
  EXPECT_FALSE(v.error);
  EXPECT_EQ(v.projects.size(), 2u);
  EXPECT_EQ(v.rules.size(), 1u);
}

TEST_F(AssignProject, OtherActionsRunWhileRulesAreCreated) {
  // Set only after the pause returned, so the handler's wait proves the pause ran to its end while
  // the rule request was open.
  std::atomic<bool> paused = false;
  host_->on_call = nullptr;
  server_.set_handler([&](const support::SeenRequest& r) {
    if (r.method == "POST") {
      // Held until the pause went through: an assignment that kept the lock
      // during its request would keep the pause out.
      EXPECT_TRUE(support::eventually([&] { return paused.load(); })) << "the pause could not run during the request";
      return kCreated;
    }
    return Reply{.body = r.target == "/api/v1/projects" ? kProjects : kRules};
  });
  // tracker.open holds a span from 60 to 59 seconds ago, which the pause is expected to close.
  shared_.lock()->tracker.open = Span{.id = "s",
                                      .subject = "code.exe",
                                      .bundleId = "code.exe",
                                      .startedAt = clock_.now() - 60'000,
                                      .endedAt = clock_.now() - 59'000};
  std::thread assign([&] { engine::act(shared_, Action{A::AssignProject{"P", {{"web", "a.com"}}}}); });
  // Wait for the rule request to be in flight.
  while (server_.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine::act(shared_, Action{A::SetPaused{true}});
  paused = true;
  assign.join();
  auto g = shared_.lock();
  EXPECT_TRUE(g->prefs.paused);
  // The pause closed the open span.
  EXPECT_FALSE(g->tracker.open);
  // The assignment still finished normally after the pause.
  EXPECT_FALSE(g->projects->busy);
  EXPECT_EQ(g->projects->projects.size(), 2u);
}

}  // namespace

namespace {

// An answer that arrives after the link has changed touches nothing of the new link. For both 422
// and 401, no reload follows, and the new token, connection, sync status and view error stay as
// the handler left them. The view is also not left busy.
TEST_F(AssignProject, AnAssignmentForAnEarlierLinkLeavesTheNewLinkAlone) {
  for (const int status : {422, 401}) {
    SCOPED_TRACE(status);
    link();
    server_.clear();
    const ProjectsView fresh{.error = "the new link's"};
    server_.set_handler([&](const support::SeenRequest& r) {
      if (r.method != "POST") return Reply{.body = r.target == "/api/v1/projects" ? kProjects : kRules};
      // Signed out and paired again while the rule request runs.
      auto g = shared_.lock();
      // The handler can take the lock because the dispatcher holds none during the request.
      g->device_token = "tok-2";
      g->projects = fresh;
      return Reply{.status = status, .body = R"({"error":{"message":"Nope"}})"};
    });
    engine::act(shared_, Action{A::AssignProject{"P", {{"web", "a.com"}}}});
    EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/v1/rules"});
    auto g = shared_.lock();
    EXPECT_EQ(g->device_token, "tok-2");
    EXPECT_TRUE(g->connection);
    EXPECT_FALSE(g->sync.lastError);
    EXPECT_EQ(g->projects->error, fresh.error);
    EXPECT_FALSE(g->projects->busy);
  }
}

}  // namespace
