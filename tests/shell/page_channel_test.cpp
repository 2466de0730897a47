#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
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

// Each asset must come back as its decompressed bytes, and served_size must equal that length, so
// a stale size in the asset table fails here.
TEST(PageRequest, TheTwoAssetsWithTheirTypeAndPolicyAnythingElse404) {
  const std::string csp = "default-src 'self'; script-src 'self' 'sha256-x'";
  for (const auto& asset : shell::kAssets) {
    const auto expected = shell::decompress(asset);
    ASSERT_TRUE(expected.has_value());
    // A query or fragment after the path still serves the same asset, so only the path chooses
    // what is served.
    for (const std::string suffix : {"", "?v=1", "#top"}) {
      const auto r = shell::serve_page_request(origin() + asset.path + suffix, csp);
      EXPECT_EQ(r.status, 200) << asset.path << suffix;
      EXPECT_EQ(r.content_type, asset.mime);
      EXPECT_EQ(r.body, *expected);
      EXPECT_EQ(r.body.size(), asset.served_size);
      EXPECT_EQ(r.csp, csp);
      // The header lines are joined by CRLF with no trailing separator, in the order type, policy,
      // cache.
      EXPECT_EQ(shell::response_header_lines(r), "Content-Type: " + std::string(asset.mime) +
                                                     "\r\nContent-Security-Policy: " + csp +
                                                     "\r\nCache-Control: no-store");
    }
  }
  // A trailing slash and a differently cased path are refused, so matching is exact. Another port,
  // scheme or host, a file address and the empty string are refused as well.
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
  // Every refusal carries no body and no headers at all, so its header text is empty.
  for (const auto& address : refused) {
    const auto r = shell::serve_page_request(address, csp);
    EXPECT_EQ(r.status, 404) << address;
    EXPECT_TRUE(r.body.empty()) << address;
    EXPECT_TRUE(shell::response_headers(r).empty()) << address;
    EXPECT_EQ(shell::response_header_lines(r), "") << address;
  }
}

// Each web view's way of carrying the door's texts.
struct Channel {
  // Selects which variant door_script builds.
  shell::DoorChannel channel;
  // Used in failure messages, as the door file's name, and as the channel argument the harness
  // branches on.
  const char* name;
  std::vector<const char*> parts;  // what the door uses of the view
};
// web_messages talks through window.chrome's postMessage and message listener; script_messages
// talks through the "bridge" handler under window.webkit's messageHandlers.
const Channel kChannels[] = {
    {shell::DoorChannel::web_messages, "web_messages", {"window.chrome", "postMessage", "addEventListener('message'"}},
    {shell::DoorChannel::script_messages, "script_messages", {"window.webkit", "messageHandlers", "\"bridge\""}},
};

// The door opens with a guard on window.location.origin, so it does nothing in any other document.
// Both variants must also carry the 'vemlo' name, invoke, listen, startDragging and the
// start_dragging command text the shell answers.
TEST(PageRequest, TheDoorTalksThroughItsViewsChannel) {
  for (const Channel& c : kChannels) {
    const auto door = shell::door_script(c.channel);
    EXPECT_TRUE(door.starts_with("if (window.location.origin === \"" + origin() + "\") ")) << door.substr(0, 80);
    for (const char* part : c.parts) EXPECT_NE(door.find(part), std::string::npos) << c.name << ": " << part;
    for (const char* part : {"'vemlo'", "invoke:", "listen:", "startDragging:", "\"plugin:window|start_dragging\""}) {
      EXPECT_NE(door.find(part), std::string::npos) << c.name << ": " << part;
    }
  }
}

#ifndef _WIN32
// The door run by Node against a stand-in of each view's channel: what the
// page's scripts would see. Answers come back as messages, or, where the
// channel has replies, through the call's own reply; events come as messages,
// or as the shell's delivery script. The harness fails with a message naming
// the broken step.
constexpr const char* kDoorHarness = R"JS('use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const [origin, doorFile, channel, deliveryFile, where] = process.argv.slice(2);
const posted = [];
const replies = [];
const listeners = [];
const take = (m) => { assert.equal(typeof m, 'string', 'the door posts text'); posted.push(JSON.parse(m)); };
globalThis.window = { location: { origin } };
if (channel === 'web_messages') {
  window.chrome = { webview: {
    postMessage: take,
    addEventListener: (type, f) => { if (type === 'message') listeners.push(f); },
  } };
} else {
  window.webkit = { messageHandlers: { bridge: {
    postMessage: (m) => { take(m); return new Promise((resolve, reject) => replies.push({ resolve, reject })); },
  } } };
}
const text = (m) => (typeof m === 'string' ? m : JSON.stringify(m));
const delivery = fs.readFileSync(deliveryFile, 'utf8');
const send = channel === 'web_messages'
  ? (m) => listeners.forEach((f) => f({ data: m }))
  : (m) => (0, eval)(delivery.replace('"MESSAGE"', JSON.stringify(text(m))));
const answer = channel === 'web_messages' ? (n, m) => send(m) : (n, m) => replies[n].resolve(text(m));
require(doorFile);
// Node ends quietly with a promise that never settles: a call left unanswered.
let finished = false;
process.on('exit', () => { if (!finished) { console.error('a call was never settled'); process.exitCode = 1; } });
(async () => {
  if (where === 'elsewhere') {
    assert.equal(window.vemlo, undefined, 'no door outside the page');
    assert.equal(listeners.length, 0, 'no listener outside the page');
    assert.deepEqual(Object.getOwnPropertyNames(window), ['location', channel === 'web_messages' ? 'chrome' : 'webkit'],
                     'nothing of the door outside the page');
    finished = true;
    return;
  }
  const state = window.vemlo.invoke('state');
  const day = window.vemlo.invoke('day', { date: '2026-12-17' });
  assert.equal(posted.length, 2);
  assert.deepEqual(posted[0].args, {}, 'no arguments become {}');
  assert.equal(posted[1].command, 'day');
  assert.notEqual(posted[0].id, posted[1].id, 'each call has its own id');
  // Answered out of order, as worker threads may.
  answer(1, { id: posted[1].id, value: [1, 2] });
  answer(0, JSON.stringify({ id: posted[0].id, value: { paused: true } }));
  assert.deepEqual(await day, [1, 2]);
  assert.deepEqual(await state, { paused: true });
  const refused = window.vemlo.invoke('nope');
  answer(2, { id: posted[2].id, error: 'command nope not found' });
  await assert.rejects(refused, { message: 'command nope not found' });
  const seen = [];
  const unlisten = await window.vemlo.listen('vemlo:changed', (p) => seen.push(p));
  send({ event: 'vemlo:changed', payload: null });
  send({ event: 'other', payload: 1 });
  send('not json');
  assert.deepEqual(seen, [null]);
  unlisten();
  send({ event: 'vemlo:changed', payload: null });
  assert.deepEqual(seen, [null], 'an unlistened handler hears nothing');
  window.vemlo.startDragging();
  assert.equal(posted[3].command, 'plugin:window|start_dragging');
  if (channel === 'script_messages') {
    // A message the shell does not take is refused through its reply.
    const unanswered = window.vemlo.invoke('state');
    replies[4].reject(new Error('the bridge answers the program\'s page only'));
    await assert.rejects(unanswered, { message: 'the bridge answers the program\'s page only' });
  }
  assert.throws(() => { window.vemlo = null; }, undefined, 'the door cannot be replaced');
  const receivers = Object.getOwnPropertyNames(window).filter((k) => k.startsWith('__'));
  assert.equal(receivers.length, channel === 'script_messages' ? 1 : 0, 'a receiver where the shell sends scripts');
  for (const name of receivers) {
    assert.throws(() => { window[name] = null; }, undefined, 'the receiver cannot be replaced');
  }
  finished = true;
})().catch((e) => { console.error(e.message); process.exit(1); });
)JS";

// The delivery script is built around the placeholder "MESSAGE", which the harness swaps for each
// message as JSON-quoted text. Each door runs twice: at the page's origin, where the whole call
// and event exchange is exercised, and at another origin, where nothing of the door may appear. An
// exit status of 0 means every assertion passed and every call settled.
TEST(PageRequest, TheDoorAsThePagesScriptsSeeIt) {
  support::TempDir dir;
  const auto harness = dir.path() / "harness.js";
  const auto delivery = dir.path() / "delivery.js";
  std::ofstream(harness) << kDoorHarness;
  std::ofstream(delivery) << shell::delivery_script("MESSAGE");
  for (const Channel& c : kChannels) {
    const auto door = dir.path() / (std::string(c.name) + ".js");
    std::ofstream(door) << "'use strict';\n" << shell::door_script(c.channel);
    // The second member of each pair becomes the harness's last argument and picks which half of
    // its script runs.
    const std::pair<std::string, const char*> documents[] = {{origin(), "page"}, {"https://example.com", "elsewhere"}};
    for (const auto& [at, where] : documents) {
      // The arguments follow the harness's process.argv.slice(2) order: origin, door file,
      // channel, delivery file, mode.
      const std::string run = "node '" + harness.string() + "' '" + at + "' '" + door.string() + "' " + c.name + " '" +
                              delivery.string() + "' " + where;
      EXPECT_EQ(std::system(run.c_str()), 0) << c.name << " " << where;
    }
  }
}
#endif

// The payload is placed as raw JSON text rather than as a string, and the event name is escaped,
// so a"b becomes "a\"b".
TEST(PageRequest, AnEventCarriesItsNameAndPayload) {
  EXPECT_EQ(shell::event_message("vemlo:changed", "null"), R"({"event":"vemlo:changed","payload":null})");
  EXPECT_EQ(shell::event_message("a\"b", R"({"x":1})"), R"({"event":"a\"b","payload":{"x":1}})");
}

// Each test gets a fresh temporary folder, a fake shell and a zero drag count; the fake platform's
// log shows what the page was told.
class PageMessages : public ::testing::Test {
 protected:
  // The engine is built on the fixture's folder and handed to the app, so commands act on real
  // engine state that tests then read under its lock.
  void SetUp() override { shell.app.manage(engine::Shared(support::engine_in(dir.path()), shell.app.host())); }

  // Replies are gathered in order in the returned vector, and each start-dragging request bumps
  // drags through the first callback.
  std::vector<std::string> send(const std::string& source, const std::string& message) {
    std::vector<std::string> posted;
    const bool answered = shell::handle_page_message(
        shell.app, source, message, [this] { ++drags; }, [&posted](std::string m) { posted.push_back(std::move(m)); });
    // The fake shell answers at once: a message is answered when it says so.
    EXPECT_EQ(answered, !posted.empty()) << message;
    return posted;
  }

  support::TempDir dir;
  fake::Shell shell;
  // Counts calls of the drag callback; no other message may raise it.
  int drags = 0;
};

// The id comes back as an unsigned integer, with value on success and error on failure.
TEST_F(PageMessages, EachCallIsAnsweredWithItsId) {
  const auto page = origin() + "/index.html";
  // A state reply holds the whole state object, so prefs is present.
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
  // The act changed the engine's prefs, and the page was told by exactly one vemlo:changed event
  // with a null payload.
  EXPECT_TRUE(shell.app.shared()->lock()->prefs.paused);
  EXPECT_EQ(shell.platform.log(), std::vector<std::string>{"emit vemlo:changed null"});

  // An unknown command is still answered, and its error names the command.
  EXPECT_EQ(send(page, R"({"id":9,"command":"nope"})"),
            std::vector<std::string>{R"({"id":9,"error":"command nope not found"})"});
  // start_dragging answers null and calls the drag callback once.
  EXPECT_EQ(send(page, R"({"id":10,"command":"plugin:window|start_dragging","args":{}})"),
            std::vector<std::string>{R"({"id":10,"value":null})"});
  EXPECT_EQ(drags, 1);
  // A message with an id but no command is answered with an error, since the id says where the
  // answer goes.
  EXPECT_EQ(send(page, R"({"id":11})"), std::vector<std::string>{R"({"id":11,"error":"invalid message"})"});
}

// Every case here must leave the engine unchanged, emit nothing and start no drag, which the last
// three checks confirm.
TEST_F(PageMessages, OtherDocumentsAndMalformedMessagesGetNothing) {
  const auto page = origin() + "/index.html";
  const std::string act = R"({"id":1,"command":"act","args":{"action":{"type":"set-paused","paused":true}}})";
  // Another port of the page's origin counts as another document, as do the empty source and
  // about:blank.
  for (const std::string& source :
       {std::string("https://example.com/"), origin() + ":1/index.html", std::string("file:///C:/dropped.html"),
        std::string("about:blank"), std::string("")}) {
    EXPECT_TRUE(send(source, act).empty()) << source;
  }
  // No usable id means no answer: text that is not a JSON object, a missing id, a negative id and
  // an id given as a string.
  for (const char* message : {"", "not json", "[]", R"({"command":"state"})", R"({"id":-1,"command":"state"})",
                              R"({"id":"1","command":"state"})"}) {
    EXPECT_TRUE(send(page, message).empty()) << message;
  }
  EXPECT_FALSE(shell.app.shared()->lock()->prefs.paused);
  EXPECT_TRUE(shell.platform.log().empty());
  EXPECT_EQ(drags, 0);
}

}  // namespace
