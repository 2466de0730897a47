// The embedded detection script under node: in a bare context, where its own
// address reader serves as in the program, and with node's URL class, which
// must give the same answers for ordinary addresses.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const script = readFileSync(process.env.VEMLO_DETECTION_SCRIPT, "utf8");

function load(globals, extra = "") {
  const context = vm.createContext(globals);
  vm.runInContext(script + extra, context, { filename: "eval_script" });
  return context;
}

const cases = [
  ["https://github.com/acme/widgets/pull/42", "Fix crash by alice \u00b7 Pull Request #42 \u00b7 acme/widgets \u00b7 GitHub",
    { host: "github.com",
      context: { site: "github", category: "code", workspace: "acme", project: "acme/widgets",
        remote: "github.com/acme/widgets", item: { type: "pull_request", key: "#42", title: "Fix crash" } },
      sessionKey: "github|acme|acme/widgets", label: "acme/widgets" }],
  ["https://www.dropbox.com/home", "",
    { host: "dropbox.com", context: { category: "docs" }, sessionKey: "dropbox.com||", label: "dropbox.com" }],
  ["https://acme.atlassian.net/browse/ABC-12", "[ABC-12] Login fails - Jira",
    { host: "acme.atlassian.net",
      context: { site: "jira", category: "planning", workspace: "acme", projectKey: "ABC",
        item: { type: "issue", key: "ABC-12", title: "Login fails" } },
      sessionKey: "jira|acme|ABC", label: "ABC" }],
  ["https://git.example.org/team/app/-/merge_requests/7", "Add cache (!7) \u00b7 Merge requests \u00b7 team / app \u00b7 GitLab",
    { host: "git.example.org",
      context: { site: "gitlab", category: "code", workspace: "team", project: "team/app",
        remote: "git.example.org/team/app", item: { type: "merge_request", key: "!7", title: "Add cache" } },
      sessionKey: "gitlab|team|team/app", label: "team/app" }],
  ["https://meet.google.com/abc-defg-hij", "Meet - Weekly sync",
    { host: "meet.google.com",
      context: { site: "google-meet", category: "meeting",
        item: { type: "meeting", key: "abc-defg-hij", title: "Weekly sync" } },
      sessionKey: "google-meet||", label: "meet.google.com" }],
  ["https://www.youtube.com/%40acme/videos", "",
    { host: "youtube.com", context: { site: "youtube", category: "video", workspace: "acme" },
      sessionKey: "youtube|acme|", label: "acme" }],
  ["https://dev.azure.com/contoso/Shop/_boards/board?workitem=5", "",
    { host: "dev.azure.com",
      context: { site: "azure-devops", category: "planning", workspace: "contoso", project: "Shop",
        item: { type: "work_item", key: "#5" } },
      sessionKey: "azure-devops|contoso|Shop", label: "Shop" }],
];

test("answers in a bare context, with the script's own address reader", () => {
  const bare = load({});
  assert.equal(vm.runInContext("URL === MiniUrl", bare), true);
  for (const [url, title, want] of cases) {
    assert.equal(bare.vemloDetect(url, title), JSON.stringify(want), url);
  }
  assert.equal(bare.vemloDetect("http:///x", ""), null);
  assert.equal(bare.vemloDetect("https:github.com/acme", ""), null);
});

test("node's URL class gives the same answers for ordinary addresses", () => {
  const withUrl = load({ URL });
  assert.equal(vm.runInContext("URL === MiniUrl", withUrl), false);
  for (const [url, title, want] of cases) {
    assert.equal(withUrl.vemloDetect(url, title), JSON.stringify(want), url);
  }
});

test("the whole script is strict and plain ASCII", () => {
  // The error comes from the other context, so it is matched by name.
  assert.throws(() => load({}, "\nundeclaredName = 1;\n"), { name: "ReferenceError" });
  assert.match(script, /^"use strict";\n/);
  assert.match(script, /^[\x01-\x7f]*$/);
});
