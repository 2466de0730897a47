#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "shell/assets.hpp"
#include "shell/config.hpp"
#include "shell/navigation.hpp"
#include "shell/page_channel.hpp"
#include "shell/fakes.hpp"
#include "support/engine.hpp"
#include "support/temp_dir.hpp"

namespace {

std::string origin() { return shell::page_address_pattern().substr(0, shell::page_address_pattern().size() - 2); }

TEST(PageRequest, TheTwoAssetsWithTheirTypeAndPolicyAnythingElse404) {
  const std::string csp = "default-src 'self'; script-src 'self' 'sha256-x'";
  for (const auto& asset : shell::kAssets) {
    const auto expected = shell::decompress(asset);
    ASSERT_TRUE(expected.has_value());
    for (const std::string suffix : {"", "?v=1", "#top"}) {
      const auto r = shell::serve_page_request(origin() + asset.path + suffix, csp);
      EXPECT_EQ(r.status, 200) << asset.path << suffix;
      EXPECT_EQ(r.content_type, asset.mime);
      EXPECT_EQ(r.body, *expected);
      EXPECT_EQ(r.body.size(), asset.served_size);
      EXPECT_EQ(r.csp, csp);
      EXPECT_EQ(shell::response_headers(r), "Content-Type: " + std::string(asset.mime) +
                                                "\r\nContent-Security-Policy: " + csp + "\r\nCache-Control: no-store");
    }
  }
  const std::string refused[] = {
      origin() + "/",
      origin() + "/favicon.ico",
      origin() + "/index.html/",
      origin() + "/INDEX.HTML",
      origin() + ":8443/index.html",
      "https://example.com/index.html",
      "http://vemlo-desktop.localhost/index.html",
      "file:///C:/index.html",
      "",
  };
  for (const auto& address : refused) {
    const auto r = shell::serve_page_request(address, csp);
    EXPECT_EQ(r.status, 404) << address;
    EXPECT_TRUE(r.body.empty()) << address;
    EXPECT_EQ(shell::response_headers(r), "") << address;
  }
}

TEST(PageRequest, TheDoorTalksThroughTheMessageChannel) {
  const auto door = shell::message_door_script();
  EXPECT_TRUE(door.starts_with("if (window.location.origin === \"" + origin() + "\") ")) << door.substr(0, 80);
  for (const char* part : {"window.chrome", "postMessage", "addEventListener('message'", "'vemlo'", "invoke:",
                           "listen:", "startDragging:", "plugin:window|start_dragging"}) {
    EXPECT_NE(door.find(part), std::string::npos) << part;
  }
}

#ifndef _WIN32
// The door run by Node against a stand-in message channel: what the page's
// scripts would see. The harness fails with a message naming the broken step.
constexpr const char* kDoorHarness = R"JS('use strict';
const assert = require('node:assert/strict');
const origin = process.argv[2];
const posted = [];
const listeners = [];
globalThis.window = {
  location: { origin },
  chrome: { webview: {
    postMessage: (m) => { assert.equal(typeof m, 'string', 'the door posts text'); posted.push(JSON.parse(m)); },
    addEventListener: (type, f) => { if (type === 'message') listeners.push(f); },
  } },
};
const deliver = (data) => listeners.forEach((f) => f({ data }));
require(process.argv[3]);
(async () => {
  if (process.argv[4] === 'elsewhere') {
    assert.equal(window.vemlo, undefined, 'no door outside the page');
    assert.equal(listeners.length, 0, 'no listener outside the page');
    return;
  }
  const state = window.vemlo.invoke('state');
  const day = window.vemlo.invoke('day', { date: '2026-12-17' });
  assert.equal(posted.length, 2);
  assert.deepEqual(posted[0].args, {}, 'no arguments become {}');
  assert.equal(posted[1].command, 'day');
  assert.notEqual(posted[0].id, posted[1].id, 'each call has its own id');
  // Answered out of order, as worker threads may.
  deliver({ id: posted[1].id, value: [1, 2] });
  deliver(JSON.stringify({ id: posted[0].id, value: { paused: true } }));
  assert.deepEqual(await day, [1, 2]);
  assert.deepEqual(await state, { paused: true });
  const refused = window.vemlo.invoke('nope');
  deliver({ id: posted[2].id, error: 'command nope not found' });
  await assert.rejects(refused, { message: 'command nope not found' });
  const seen = [];
  const unlisten = await window.vemlo.listen('vemlo:changed', (p) => seen.push(p));
  deliver({ event: 'vemlo:changed', payload: null });
  deliver({ event: 'other', payload: 1 });
  deliver('not json');
  assert.deepEqual(seen, [null]);
  unlisten();
  deliver({ event: 'vemlo:changed', payload: null });
  assert.deepEqual(seen, [null], 'an unlistened handler hears nothing');
  window.vemlo.startDragging();
  assert.equal(posted[3].command, 'plugin:window|start_dragging');
  assert.throws(() => { window.vemlo = null; }, undefined, 'the door cannot be replaced');
})().catch((e) => { console.error(e.message); process.exit(1); });
)JS";

TEST(PageRequest, TheDoorAsThePagesScriptsSeeIt) {
  support::TempDir dir;
  std::ofstream(dir.path() / "door.js") << "'use strict';\n" << shell::message_door_script();
  std::ofstream(dir.path() / "harness.js") << kDoorHarness;
  const std::string run = "node '" + (dir.path() / "harness.js").string() + "' ";
  const std::string door = " '" + (dir.path() / "door.js").string() + "'";
  EXPECT_EQ(std::system((run + "'" + origin() + "'" + door + " page").c_str()), 0);
  EXPECT_EQ(std::system((run + "'https://example.com'" + door + " elsewhere").c_str()), 0);
}
#endif

TEST(PageRequest, AnEventCarriesItsNameAndPayload) {
  EXPECT_EQ(shell::event_message("vemlo:changed", "null"), R"({"event":"vemlo:changed","payload":null})");
  EXPECT_EQ(shell::event_message("a\"b", R"({"x":1})"), R"({"event":"a\"b","payload":{"x":1}})");
}

class PageMessages : public ::testing::Test {
 protected:
  void SetUp() override { shell.app.manage(engine::Shared(support::engine_in(dir.path()), shell.app.host())); }

  std::vector<std::string> send(const std::string& source, const std::string& message) {
    std::vector<std::string> posted;
    shell::handle_page_message(shell.app, source, message, [this] { ++drags; },
                               [&posted](std::string m) { posted.push_back(std::move(m)); });
    return posted;
  }

  support::TempDir dir;
  fake::Shell shell;
  int drags = 0;
};

TEST_F(PageMessages, EachCallIsAnsweredWithItsId) {
  const auto page = origin() + "/index.html";
  const auto state = send(page, R"({"id":7,"command":"state","args":{}})");
  ASSERT_EQ(state.size(), 1u);
  rapidjson::Document d;
  d.Parse(state[0].c_str());
  ASSERT_TRUE(d.IsObject()) << state[0];
  EXPECT_EQ(d["id"].GetUint64(), 7u);
  ASSERT_TRUE(d.HasMember("value"));
  EXPECT_TRUE(d["value"].IsObject());
  EXPECT_TRUE(d["value"].HasMember("prefs"));

  // An act takes effect and the page is told of the change.
  EXPECT_EQ(send(page, R"({"id":8,"command":"act","args":{"action":{"type":"set-paused","paused":true}}})"),
            std::vector<std::string>{R"({"id":8,"value":null})"});
  EXPECT_TRUE(shell.app.shared()->lock()->prefs.paused);
  EXPECT_EQ(shell.platform.log(), std::vector<std::string>{"emit vemlo:changed null"});

  EXPECT_EQ(send(page, R"({"id":9,"command":"nope"})"),
            std::vector<std::string>{R"({"id":9,"error":"command nope not found"})"});
  EXPECT_EQ(send(page, R"({"id":10,"command":"plugin:window|start_dragging","args":{}})"),
            std::vector<std::string>{R"({"id":10,"value":null})"});
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(send(page, R"({"id":11})"), std::vector<std::string>{R"({"id":11,"error":"invalid message"})"});
}

TEST_F(PageMessages, OtherDocumentsAndMalformedMessagesGetNothing) {
  const auto page = origin() + "/index.html";
  const std::string act = R"({"id":1,"command":"act","args":{"action":{"type":"set-paused","paused":true}}})";
  for (const std::string& source : {std::string("https://example.com/"), origin() + ":1/index.html",
                                   std::string("file:///C:/dropped.html"), std::string("about:blank"),
                                   std::string("")}) {
    EXPECT_TRUE(send(source, act).empty()) << source;
  }
  for (const char* message : {"", "not json", "[]", R"({"command":"state"})", R"({"id":-1,"command":"state"})",
                              R"({"id":"1","command":"state"})"}) {
    EXPECT_TRUE(send(page, message).empty()) << message;
  }
  EXPECT_FALSE(shell.app.shared()->lock()->prefs.paused);
  EXPECT_TRUE(shell.platform.log().empty());
  EXPECT_EQ(drags, 0);
}

}  // namespace
