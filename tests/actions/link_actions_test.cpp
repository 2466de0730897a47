// The dispatcher's arms that hand over to the server link.
#include <gtest/gtest.h>

#include "api/records.hpp"
#include "engine/actions/dispatcher.hpp"
#include "engine/core/projects_view.hpp"
#include "server_fixture.hpp"

namespace {

using A = Action;
using actions_test::kProjects;
using actions_test::kRules;
using support::Reply;

class LinkActions : public actions_test::ServerTest {};

TEST_F(LinkActions, DisconnectRevokesOnTheServerThenForgetsTheLink) {
  route("DELETE /api/v1/me/device", Reply{.status = 204, .body = ""});
  engine::act(shared_, Action{A::Disconnect{}});
  // ASSERT rather than EXPECT, so that reading requests()[0] below happens only when exactly one
  // request went out.
  ASSERT_EQ(sent(), std::vector<std::string>{"DELETE /api/v1/me/device"});
  EXPECT_EQ(server_.requests()[0].header("authorization"), std::string("Bearer ") + actions_test::kToken);
  auto g = shared_.lock();
  EXPECT_FALSE(g->device_token);
  EXPECT_FALSE(g->connection);
  EXPECT_FALSE(g->sync.lastError);  // a deliberate disconnect is no sign-out
}

TEST_F(LinkActions, SyncNowWithoutALinkSendsNothingAndSignsNobodyOut) {
  struct Case {
    bool connection;
    bool token;
  };
  // Each iteration first calls link() and then removes the connection, the token or both, so every
  // kind of half link is tried on its own.
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    link();
    {
      auto g = shared_.lock();
      if (!c.connection) g->connection.reset();
      if (!c.token) g->device_token.reset();
      // A known status is planted so that the final equality shows SyncNow wrote nothing into it:
      // no error, hence no sign-out.
      g->sync = SyncStatus{.lastOkAt = 5};
    }
    engine::act(shared_, Action{A::SyncNow{}});
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(changes(), 0u);
    EXPECT_EQ(shared_.lock()->sync, SyncStatus{.lastOkAt = 5});
  }
}

TEST_F(LinkActions, LoadProjectsLoadsOnceAMinute) {
  routes({{"GET /api/v1/projects", Reply{.body = kProjects}}, {"GET /api/v1/rules", Reply{.body = kRules}}});
  engine::act(shared_, Action{A::LoadProjects{}});
  // The second call follows at once with the clock unmoved, so it must load nothing: each GET
  // appears once in sent(), and changes() counts a single notification.
  engine::act(shared_, Action{A::LoadProjects{}});
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /api/v1/projects", "GET /api/v1/rules"}));
  EXPECT_EQ(shared_.lock()->projects->projects.size(), 2u);
  EXPECT_EQ(changes(), 1u);
}

}  // namespace
