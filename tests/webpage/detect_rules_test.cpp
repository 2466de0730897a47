// The detection script's rules, run through the program's own engine: per
// site reader its main address forms, then the frame's address reading,
// categories, limits and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webpage/detection_script.hpp"
#include "webpage/script_host.hpp"
#include "webpage/webpage.hpp"

namespace webpage {
namespace {

// One row of a rule table. name labels a failure, url and title are what detect receives, and the
// rest spell out the expected answer. context is raw JSON copied into the answer unchanged, so
// rows write it already escaped.
struct Case {
  std::string name;
  std::string url;
  std::string title;
  // The expected answer's parts; an empty host means the answer is null.
  std::string host;
  std::string context;
  std::string session_key;
  std::string label;
};

// Rebuilds the expected answer as exact text in the order host, context, sessionKey, label.
// detect's output is compared as a string, so key order and spacing must match byte for byte.
// host, session_key and label are pasted in without escaping, so they must hold no quote or
// backslash.
std::string answer_of(const Case& c) {
  return R"({"host":")" + c.host + R"(","context":)" + c.context + R"(,"sessionKey":")" + c.session_key +
         R"(","label":")" + c.label + R"("})";
}

// Checks one row. An empty host expects no answer at all. Otherwise the text must equal answer_of
// and must also read back through parse_detected, which ties the script's output to the program's
// own reader.
void expect_case(ScriptHost& host, const Case& c) {
  const auto got = host.detect(c.url, c.title);
  if (c.host.empty()) {
    EXPECT_EQ(got, std::nullopt) << c.name << ": " << c.url;
    return;
  }
  // ASSERT here returns only from this helper, so a missing answer skips the dereferences below
  // while the table loop goes on with the next row.
  ASSERT_TRUE(got.has_value()) << c.name << ": " << c.url;
  EXPECT_EQ(*got, answer_of(c)) << c.name << ": " << c.url;
  // Every answer the script gives must be one the program can read.
  const auto parsed = parse_detected(*got);
  // A failed read shows the parser's error message, and the helper stops because the field checks
  // below need a value.
  ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error().message;
  // The host read back from the answer must be the row's host, not only the text around it.
  EXPECT_EQ(parsed->host, c.host) << c.name;
  // None of the expected answers carries a url field, and the read context's url must stay empty.
  EXPECT_EQ(parsed->context.url, "") << c.name;
}

// A context prefix left open: rows append their own fields and the closing brace, so kGh + "}" is
// a context with only site and category.
const std::string kGh = R"({"site":"github","category":"code")";

std::vector<Case> github_cases() {
  return {
      {"pull request", "https://github.com/acme/widgets/pull/42",
       "Fix crash by alice · Pull Request #42 · acme/widgets · GitHub", "github.com",
       kGh + R"(,"workspace":"acme","project":"acme/widgets","remote":"github.com/acme/widgets",)"
             R"("item":{"type":"pull_request","key":"#42","title":"Fix crash"}})",
       "github|acme|acme/widgets", "acme/widgets"},
      {"capitals and www", "HTTPS://WWW.GitHub.COM/acme", "", "github.com", kGh + R"(,"workspace":"acme"})",
       "github|acme|", "acme"},
      {"reserved first segment", "https://github.com/settings/profile", "Your profile", "github.com", kGh + "}",
       "github||", "github.com"},
      {"home", "https://github.com/", "GitHub", "github.com", kGh + "}", "github||", "github.com"},
      {"organisation", "https://github.com/orgs/acme/people", "", "github.com", kGh + R"(,"workspace":"acme"})",
       "github|acme|", "acme"},
      {"organisation board", "https://github.com/orgs/acme/projects/3/views/1", "Roadmap · acme", "github.com",
       R"({"site":"github","category":"planning","workspace":"acme","item":{"type":"board","title":"Roadmap"}})",
       "github|acme|", "acme"},
      {"user projects", "https://github.com/users/alice/projects/1", "", "github.com",
       R"({"site":"github","category":"planning","workspace":"alice"})", "github|alice|", "alice"},
      {"owner projects", "https://github.com/acme/projects", "", "github.com",
       R"({"site":"github","category":"planning","workspace":"acme"})", "github|acme|", "acme"},
      {"issue", "https://github.com/acme/widgets/issues/7", "Crash on start · Issue #7 · acme/widgets · GitHub",
       "github.com",
       kGh + R"(,"workspace":"acme","project":"acme/widgets","remote":"github.com/acme/widgets",)"
             R"("item":{"type":"issue","key":"#7","title":"Crash on start"}})",
       "github|acme|acme/widgets", "acme/widgets"},
      {"new issue is no item", "https://github.com/acme/widgets/issues/new", "New Issue · acme/widgets", "github.com",
       kGh + R"(,"workspace":"acme","project":"acme/widgets","remote":"github.com/acme/widgets"})",
       "github|acme|acme/widgets", "acme/widgets"},
      {"discussion", "https://github.com/acme/widgets/discussions/9", "Ideas · acme/widgets · Discussion #9 · GitHub",
       "github.com",
       kGh + R"(,"workspace":"acme","project":"acme/widgets","remote":"github.com/acme/widgets",)"
             R"("item":{"type":"discussion","key":"#9","title":"Ideas"}})",
       "github|acme|acme/widgets", "acme/widgets"},
      {"commit", "https://github.com/acme/widgets/commit/0123456789abcdef", "Fix build · acme/widgets@0123456 · GitHub",
       "github.com",
       kGh + R"(,"workspace":"acme","project":"acme/widgets","remote":"github.com/acme/widgets",)"
             R"("item":{"type":"commit","key":"0123456","title":"Fix build"}})",
       "github|acme|acme/widgets", "acme/widgets"},
      {"file", "https://github.com/acme/widgets/blob/main/src/app/main.cpp", "main.cpp at main", "github.com",
       kGh + R"(,"workspace":"acme","project":"acme/widgets","remote":"github.com/acme/widgets",)"
             R"("item":{"type":"file","title":"src/app/main.cpp"}})",
       "github|acme|acme/widgets", "acme/widgets"},
      {"blob without a file", "https://github.com/acme/widgets/blob/main", "", "github.com",
       kGh + R"(,"workspace":"acme","project":"acme/widgets","remote":"github.com/acme/widgets"})",
       "github|acme|acme/widgets", "acme/widgets"},
      {"wiki", "https://github.com/acme/widgets/wiki/Home", "Home · acme/widgets Wiki · GitHub", "github.com",
       R"({"site":"github","category":"docs","workspace":"acme","project":"acme/widgets",)"
       R"("remote":"github.com/acme/widgets","item":{"type":"page","title":"Home"}})",
       "github|acme|acme/widgets", "acme/widgets"},
      {"malformed escape stays", "https://github.com/%E0%A4%A/repo", "", "github.com",
       kGh + R"(,"workspace":"%E0%A4%A","project":"%E0%A4%A/repo","remote":"github.com/%E0%A4%A/repo"})",
       "github|%E0%A4%A|%E0%A4%A/repo", "%E0%A4%A/repo"},
  };
}

// The same open prefix for the bitbucket reader's rows.
const std::string kBb = R"({"site":"bitbucket","category":"code")";

std::vector<Case> bitbucket_cases() {
  return {
      {"pull request", "https://bitbucket.org/acme/app/pull-requests/5",
       "acme / app / Pull Request #5: Add login — Bitbucket", "bitbucket.org",
       kBb + R"(,"workspace":"acme","project":"acme/app","remote":"bitbucket.org/acme/app",)"
             R"("item":{"type":"pull_request","key":"#5","title":"Add login"}})",
       "bitbucket|acme|acme/app", "acme/app"},
      {"issue without a colon", "https://www.bitbucket.org/acme/app/issues/3", "Issue 3 - Bitbucket", "bitbucket.org",
       kBb + R"(,"workspace":"acme","project":"acme/app","remote":"bitbucket.org/acme/app",)"
             R"("item":{"type":"issue","key":"#3"}})",
       "bitbucket|acme|acme/app", "acme/app"},
      {"account", "https://bitbucket.org/account/settings", "", "bitbucket.org", kBb + "}", "bitbucket||",
       "bitbucket.org"},
      {"workspace", "https://bitbucket.org/acme/", "", "bitbucket.org", kBb + R"(,"workspace":"acme"})",
       "bitbucket|acme|", "acme"},
  };
}

// The category follows the area after the project: _git is code, _workitems, _boards and _sprints
// are planning, and _wiki is docs. A pull request key takes '!' and a work item '#'. A workitem
// query parameter counts as an item. On an organisation subdomain the workspace is the subdomain's
// first label, yet the remote is written in the dev.azure.com form. _settings right after the
// organisation gives no project, and the bare host gives no workspace.
std::vector<Case> azure_cases() {
  return {
      {"pull request", "https://dev.azure.com/contoso/Shop/_git/web/pullrequest/12",
       "Pull Request 12: Add cart - Repos", "dev.azure.com",
       R"({"site":"azure-devops","category":"code","workspace":"contoso","project":"Shop",)"
       R"("remote":"dev.azure.com/contoso/Shop/_git/web","item":{"type":"pull_request","key":"!12","title":"Add cart"}})",
       "azure-devops|contoso|Shop", "Shop"},
      {"work item on an organisation host", "https://contoso.visualstudio.com/Shop/_workitems/edit/77",
       "Bug 77: Checkout fails - Boards", "contoso.visualstudio.com",
       R"({"site":"azure-devops","category":"planning","workspace":"contoso","project":"Shop",)"
       R"("item":{"type":"work_item","key":"#77","title":"Checkout fails"}})",
       "azure-devops|contoso|Shop", "Shop"},
      {"work item in the query", "https://dev.azure.com/contoso/Shop/_boards/board?workitem=5", "", "dev.azure.com",
       R"({"site":"azure-devops","category":"planning","workspace":"contoso","project":"Shop",)"
       R"("item":{"type":"work_item","key":"#5"}})",
       "azure-devops|contoso|Shop", "Shop"},
      {"sprints", "https://dev.azure.com/contoso/Shop/_sprints", "", "dev.azure.com",
       R"({"site":"azure-devops","category":"planning","workspace":"contoso","project":"Shop"})",
       "azure-devops|contoso|Shop", "Shop"},
      {"wiki", "https://dev.azure.com/contoso/Shop/_wiki/wikis/Shop.wiki", "", "dev.azure.com",
       R"({"site":"azure-devops","category":"docs","workspace":"contoso","project":"Shop"})",
       "azure-devops|contoso|Shop", "Shop"},
      {"repository on an organisation host", "https://contoso.visualstudio.com/Shop/_git/web", "",
       "contoso.visualstudio.com",
       R"({"site":"azure-devops","category":"code","workspace":"contoso","project":"Shop",)"
       R"("remote":"dev.azure.com/contoso/Shop/_git/web"})",
       "azure-devops|contoso|Shop", "Shop"},
      {"organisation settings", "https://dev.azure.com/contoso/_settings/users", "", "dev.azure.com",
       R"({"site":"azure-devops","category":"code","workspace":"contoso"})", "azure-devops|contoso|", "contoso"},
      {"no organisation", "https://dev.azure.com/", "", "dev.azure.com", R"({"site":"azure-devops","category":"code"})",
       "azure-devops||", "dev.azure.com"},
  };
}

// A confluence project comes from the title's middle part and projectKey from the spaces path.
// Project wins for sessionKey and label, so Engineering beats ENG. Without a title, the page name
// comes from the last path segment with '+' and '_' read as spaces. A jira key comes from /browse/
// or a selectedIssue parameter, and its projectKey is the text before the hyphen. The title loses
// the bracketed key and its ' - Jira' suffix. A self-hosted host is itself the workspace. An
// unknown path gets only the table category, with the host as the key's site.
std::vector<Case> atlassian_cases() {
  return {
      {"confluence page", "https://acme.atlassian.net/wiki/spaces/ENG/pages/123/Setup",
       "Setup - Engineering - Confluence", "acme.atlassian.net",
       R"({"site":"confluence","category":"docs","workspace":"acme","project":"Engineering","projectKey":"ENG",)"
       R"("item":{"type":"page","title":"Setup"}})",
       "confluence|acme|Engineering", "Engineering"},
      {"confluence page named by its address", "https://acme.atlassian.net/wiki/spaces/ENG/pages/123/Team+Setup_Guide",
       "", "acme.atlassian.net",
       R"({"site":"confluence","category":"docs","workspace":"acme","projectKey":"ENG",)"
       R"("item":{"type":"page","title":"Team Setup Guide"}})",
       "confluence|acme|ENG", "ENG"},
      {"confluence home", "https://acme.atlassian.net/wiki/home", "", "acme.atlassian.net",
       R"({"site":"confluence","category":"docs","workspace":"acme"})", "confluence|acme|", "acme"},
      {"jira issue", "https://acme.atlassian.net/browse/ABC-12", "[ABC-12] Login fails - Jira", "acme.atlassian.net",
       R"({"site":"jira","category":"planning","workspace":"acme","projectKey":"ABC",)"
       R"("item":{"type":"issue","key":"ABC-12","title":"Login fails"}})",
       "jira|acme|ABC", "ABC"},
      {"jira board with a selected issue",
       "https://acme.atlassian.net/jira/software/projects/WEB/boards/3?selectedIssue=WEB-7", "WEB board - Jira",
       "acme.atlassian.net",
       R"({"site":"jira","category":"planning","workspace":"acme","projectKey":"WEB",)"
       R"("item":{"type":"issue","key":"WEB-7","title":"WEB board"}})",
       "jira|acme|WEB", "WEB"},
      {"jira board", "https://acme.atlassian.net/jira/software/projects/WEB/boards/3", "Board", "acme.atlassian.net",
       R"({"site":"jira","category":"planning","workspace":"acme","projectKey":"WEB"})", "jira|acme|WEB", "WEB"},
      {"self-hosted jira", "https://jira.example.com/browse/OPS-3", "[OPS-3] Disk full - Jira Software",
       "jira.example.com",
       R"({"site":"jira","category":"planning","workspace":"jira.example.com","projectKey":"OPS",)"
       R"("item":{"type":"issue","key":"OPS-3","title":"Disk full"}})",
       "jira|jira.example.com|OPS", "OPS"},
      {"jira issue without title", "https://acme.atlassian.net/browse/ABC-12", "", "acme.atlassian.net",
       R"({"site":"jira","category":"planning","workspace":"acme","projectKey":"ABC",)"
       R"("item":{"type":"issue","key":"ABC-12"}})",
       "jira|acme|ABC", "ABC"},
      {"other atlassian page", "https://acme.atlassian.net/people", "", "acme.atlassian.net",
       R"({"category":"planning"})", "acme.atlassian.net||", "acme.atlassian.net"},
  };
}

// For linear, the workspace is the first segment, and an issue key gives projectKey by its prefix.
// A project slug turns hyphens into spaces and drops its last hyphen-separated part, so
// mobile-app-3f2a9c1b7d4e becomes 'mobile app'. Trello rows have no workspace. The board name is
// the title part just before ' | Trello', a card's title is the first part, and under /u/ no
// project is read from the title.
std::vector<Case> tracker_cases() {
  return {
      {"linear issue", "https://linear.app/acme/issue/ENG-42/fix-login", "ENG-42 Fix login - Linear", "linear.app",
       R"({"site":"linear","category":"planning","workspace":"acme","projectKey":"ENG",)"
       R"("item":{"type":"issue","key":"ENG-42","title":"Fix login"}})",
       "linear|acme|ENG", "ENG"},
      {"linear project", "https://linear.app/acme/project/mobile-app-3f2a9c1b7d4e/overview", "", "linear.app",
       R"({"site":"linear","category":"planning","workspace":"acme","project":"mobile app"})", "linear|acme|mobile app",
       "mobile app"},
      {"linear team", "https://linear.app/acme/team/ENG/active", "", "linear.app",
       R"({"site":"linear","category":"planning","workspace":"acme","projectKey":"ENG"})", "linear|acme|ENG", "ENG"},
      {"linear inbox", "https://linear.app/acme/inbox", "", "linear.app",
       R"({"site":"linear","category":"planning","workspace":"acme"})", "linear|acme|", "acme"},
      {"trello board", "https://trello.com/b/abc123/roadmap", "Roadmap | Trello", "trello.com",
       R"({"site":"trello","category":"planning","project":"Roadmap"})", "trello||Roadmap", "Roadmap"},
      {"trello card", "https://trello.com/c/xyz/12-fix", "Fix bug | Roadmap | Trello", "trello.com",
       R"({"site":"trello","category":"planning","project":"Roadmap","item":{"type":"card","title":"Fix bug"}})",
       "trello||Roadmap", "Roadmap"},
      {"trello other", "https://trello.com/u/alice/boards", "Boards | Trello", "trello.com",
       R"({"site":"trello","category":"planning"})", "trello||", "trello.com"},
  };
}

// The notion workspace is the first path segment unless that segment is a bare 32-character hex
// id; on a notion.site host it is the first label instead. For google-docs, the path's first
// segment picks type and category: document and forms are writing, spreadsheets is admin. The
// title without its ' - Google …' suffix is both project and item title, and with no title only
// the type remains. A drive folder's title becomes the project, while the my-drive path titled 'My
// Drive - Google Drive' gives none.
std::vector<Case> document_cases() {
  return {
      {"notion page", "https://www.notion.so/acme/Roadmap-0123456789abcdef0123456789abcdef", "Roadmap", "notion.so",
       R"({"site":"notion","category":"docs","workspace":"acme","item":{"type":"page","title":"Roadmap"}})",
       "notion|acme|", "acme"},
      {"notion id first", "https://www.notion.so/0123456789abcdef0123456789abcdef/Notes", "Notes | Notion", "notion.so",
       R"({"site":"notion","category":"docs","item":{"type":"page","title":"Notes"}})", "notion||", "notion.so"},
      {"notion published", "https://acme.notion.site/Handbook-123", "Handbook", "acme.notion.site",
       R"({"site":"notion","category":"docs","workspace":"acme","item":{"type":"page","title":"Handbook"}})",
       "notion|acme|", "acme"},
      {"google document", "https://docs.google.com/document/d/1AbC/edit", "Q3 plan - Google Docs", "docs.google.com",
       R"({"site":"google-docs","category":"writing","project":"Q3 plan","item":{"type":"document","title":"Q3 plan"}})",
       "google-docs||Q3 plan", "Q3 plan"},
      {"google sheet", "https://docs.google.com/spreadsheets/d/1/edit#gid=0", "Budget - Google Sheets",
       "docs.google.com",
       R"({"site":"google-docs","category":"admin","project":"Budget","item":{"type":"spreadsheet","title":"Budget"}})",
       "google-docs||Budget", "Budget"},
      {"google form without title", "https://docs.google.com/forms/d/1/edit", "", "docs.google.com",
       R"({"site":"google-docs","category":"writing","item":{"type":"form"}})", "google-docs||", "docs.google.com"},
      {"google docs home", "https://docs.google.com/", "", "docs.google.com",
       R"({"site":"google-docs","category":"writing"})", "google-docs||", "docs.google.com"},
      {"drive folder", "https://drive.google.com/drive/folders/1x", "Invoices - Google Drive", "drive.google.com",
       R"({"site":"google-drive","category":"docs","project":"Invoices"})", "google-drive||Invoices", "Invoices"},
      {"drive home", "https://drive.google.com/drive/my-drive", "My Drive - Google Drive", "drive.google.com",
       R"({"site":"google-drive","category":"docs"})", "google-drive||", "drive.google.com"},
  };
}

// A figma title loses its ' – Figma' suffix, written with an en dash. With no title, the name
// comes from the last path segment with hyphens read as spaces, and a project path ending in a
// number gives none. Canva and miro strip their suffixes; miro strips both the long one and ' |
// Miro'. A bare brand title such as 'Canva' gives no project. Webflow takes the project from the
// first label of a design.webflow.com host, or from the segment after /design/.
std::vector<Case> design_cases() {
  return {
      {"figma design", "https://www.figma.com/design/AbC123/Mobile-App?node-id=1", "Mobile App – Figma", "figma.com",
       R"({"site":"figma","category":"design","project":"Mobile App","item":{"type":"design","title":"Mobile App"}})",
       "figma||Mobile App", "Mobile App"},
      {"figma board named by its address", "https://www.figma.com/board/xyz/Team-Retro", "", "figma.com",
       R"({"site":"figma","category":"design","project":"Team Retro","item":{"type":"board","title":"Team Retro"}})",
       "figma||Team Retro", "Team Retro"},
      {"figma prototype", "https://www.figma.com/proto/x/y", "Flow – Figma", "figma.com",
       R"({"site":"figma","category":"design","project":"Flow","item":{"type":"prototype","title":"Flow"}})",
       "figma||Flow", "Flow"},
      {"figma project", "https://www.figma.com/files/team/123/project/456/Website-Redesign", "", "figma.com",
       R"({"site":"figma","category":"design","project":"Website Redesign"})", "figma||Website Redesign",
       "Website Redesign"},
      {"figma project by number", "https://www.figma.com/files/team/123/project/456", "", "figma.com",
       R"({"site":"figma","category":"design"})", "figma||", "figma.com"},
      {"canva design", "https://www.canva.com/design/DAF/edit", "Poster - Canva", "canva.com",
       R"({"site":"canva","category":"design","project":"Poster","item":{"type":"design","title":"Poster"}})",
       "canva||Poster", "Poster"},
      {"canva home", "https://www.canva.com/", "Canva", "canva.com", R"({"site":"canva","category":"design"})",
       "canva||", "canva.com"},
      {"miro board", "https://miro.com/app/board/uXj=/", "Sprint retro - Online Whiteboard for Visual Collaboration",
       "miro.com",
       R"({"site":"miro","category":"design","project":"Sprint retro","item":{"type":"board","title":"Sprint retro"}})",
       "miro||Sprint retro", "Sprint retro"},
      {"miro board, short suffix", "https://miro.com/app/board/uXj=/", "Sprint retro | Miro", "miro.com",
       R"({"site":"miro","category":"design","project":"Sprint retro","item":{"type":"board","title":"Sprint retro"}})",
       "miro||Sprint retro", "Sprint retro"},
      {"webflow designer host", "https://acme-site.design.webflow.com/", "", "acme-site.design.webflow.com",
       R"({"site":"webflow","category":"design","project":"acme-site"})", "webflow||acme-site", "acme-site"},
      {"webflow designer path", "https://webflow.com/design/acme-site", "", "webflow.com",
       R"({"site":"webflow","category":"design","project":"acme-site"})", "webflow||acme-site", "acme-site"},
      {"webflow dashboard", "https://webflow.com/dashboard", "", "webflow.com",
       R"({"site":"webflow","category":"design"})", "webflow||", "webflow.com"},
  };
}

// Vercel takes workspace and project from the first two segments, but docs is reserved. Netlify
// reads only /sites/, and its www host falls back to the table. A slack title 'name (Channel) -
// Workspace - Slack' gives a '#name' key and a workspace that may hold spaces; on a workspace
// subdomain the workspace comes from the host. Meet takes the path as key only in its 3-4-3 letter
// form, and drops a title equal to that code. On stackexchange hosts the title keeps its suffix.
std::vector<Case> hosting_and_chat_cases() {
  return {
      {"vercel project", "https://vercel.com/acme/shop/deployments", "", "vercel.com",
       R"({"site":"vercel","category":"code","workspace":"acme","project":"shop"})", "vercel|acme|shop", "shop"},
      {"vercel docs", "https://vercel.com/docs/cli", "", "vercel.com", R"({"site":"vercel","category":"code"})",
       "vercel||", "vercel.com"},
      {"netlify site", "https://app.netlify.com/sites/shop/overview", "", "app.netlify.com",
       R"({"site":"netlify","category":"code","project":"shop"})", "netlify||shop", "shop"},
      {"netlify team", "https://app.netlify.com/teams/acme", "", "app.netlify.com",
       R"({"site":"netlify","category":"code"})", "netlify||", "app.netlify.com"},
      {"netlify marketing site", "https://www.netlify.com/pricing", "", "netlify.com", R"({"category":"code"})",
       "netlify.com||", "netlify.com"},
      {"slack channel", "https://app.slack.com/client/T1/C2", "general (Channel) - Acme - Slack", "app.slack.com",
       R"({"site":"slack","category":"communication","workspace":"Acme","item":{"type":"channel","key":"#general"}})",
       "slack|Acme|", "Acme"},
      {"slack private channel", "https://app.slack.com/client/T1/C3", "ops (Private channel) - Acme Inc - Slack",
       "app.slack.com",
       R"({"site":"slack","category":"communication","workspace":"Acme Inc","item":{"type":"channel","key":"#ops"}})",
       "slack|Acme Inc|", "Acme Inc"},
      {"slack workspace host", "https://acme.slack.com/archives/C1", "Slack", "acme.slack.com",
       R"({"site":"slack","category":"communication","workspace":"acme"})", "slack|acme|", "acme"},
      {"slack app without channel", "https://app.slack.com/client/T1", "Slack", "app.slack.com",
       R"({"site":"slack","category":"communication"})", "slack||", "app.slack.com"},
      {"google meet", "https://meet.google.com/abc-defg-hij", "Meet - Weekly sync", "meet.google.com",
       R"({"site":"google-meet","category":"meeting","item":{"type":"meeting","key":"abc-defg-hij","title":"Weekly sync"}})",
       "google-meet||", "meet.google.com"},
      {"google meet titled by its code", "https://meet.google.com/abc-defg-hij", "Meet - abc-defg-hij",
       "meet.google.com",
       R"({"site":"google-meet","category":"meeting","item":{"type":"meeting","key":"abc-defg-hij"}})", "google-meet||",
       "meet.google.com"},
      {"google meet other code", "https://meet.google.com/abcd-efg-hij", "Meet - Weekly sync", "meet.google.com",
       R"({"site":"google-meet","category":"meeting"})", "google-meet||", "meet.google.com"},
      {"teams", "https://teams.microsoft.com/v2/", "", "teams.microsoft.com",
       R"({"site":"teams","category":"communication"})", "teams||", "teams.microsoft.com"},
      {"teams personal", "https://teams.live.com/v2/", "", "teams.live.com",
       R"({"site":"teams","category":"communication"})", "teams||", "teams.live.com"},
      {"zoom subdomain", "https://acme.zoom.us/j/123", "", "acme.zoom.us", R"({"site":"zoom","category":"meeting"})",
       "zoom||", "acme.zoom.us"},
      {"whereby", "https://whereby.com/room", "", "whereby.com", R"({"site":"whereby","category":"meeting"})",
       "whereby||", "whereby.com"},
      {"around", "https://around.co/r/x", "", "around.co", R"({"site":"around","category":"meeting"})", "around||",
       "around.co"},
      {"stack overflow question", "https://stackoverflow.com/questions/123/how-to-x", "How to x - Stack Overflow",
       "stackoverflow.com",
       R"({"site":"stackoverflow","category":"research","item":{"type":"question","title":"How to x"}})",
       "stackoverflow||", "stackoverflow.com"},
      {"stack exchange question", "https://unix.stackexchange.com/questions/5/y", "y - Unix Stack Exchange",
       "unix.stackexchange.com",
       R"({"site":"stackoverflow","category":"research","item":{"type":"question","title":"y - Unix Stack Exchange"}})",
       "stackoverflow||", "unix.stackexchange.com"},
      {"stack overflow tags", "https://stackoverflow.com/tags", "", "stackoverflow.com",
       R"({"site":"stackoverflow","category":"research"})", "stackoverflow||", "stackoverflow.com"},
  };
}

// Builds a social row from its varying parts. The title is empty. The context holds site, category
// (social unless given) and workspace when it is non-empty. sessionKey is site|workspace| with no
// project, and the label is the workspace, else the host. Example: site x with workspace acme
// gives {"site":"x","category":"social","workspace":"acme"}, key x|acme| and label acme.
Case social_case(std::string name, std::string url, std::string host, std::string site, std::string workspace,
                 std::string category = "social") {
  Case c{std::move(name), std::move(url), "", host, "", "", ""};
  c.context = R"({"site":")" + site + R"(","category":")" + category + '"';
  if (!workspace.empty()) c.context += R"(,"workspace":")" + workspace + '"';
  c.context += "}";
  c.session_key = site + "|" + workspace + "|";
  c.label = workspace.empty() ? host : workspace;
  return c;
}

std::vector<Case> social_cases() {
  return {
      social_case("x home", "https://x.com/home", "x.com", "x", ""),
      social_case("x handle", "https://x.com/@acme", "x.com", "x", "acme"),
      social_case("x reserved in capitals", "https://x.com/Home", "x.com", "x", ""),
      social_case("twitter status", "https://twitter.com/acme/status/1", "twitter.com", "x", "acme"),
      social_case("x blank handle is dropped", "https://x.com/%20%20/status", "x.com", "x", ""),
      social_case("instagram post", "https://www.instagram.com/p/xyz/", "instagram.com", "instagram", ""),
      social_case("instagram account", "https://www.instagram.com/acme/", "instagram.com", "instagram", "acme"),
      social_case("threads account", "https://www.threads.net/@acme", "threads.net", "threads", "acme"),
      social_case("threads search", "https://www.threads.com/search", "threads.com", "threads", ""),
      social_case("tiktok account", "https://www.tiktok.com/@acme/video/1", "tiktok.com", "tiktok", "acme"),
      social_case("tiktok feed", "https://www.tiktok.com/foryou", "tiktok.com", "tiktok", ""),
      social_case("bluesky profile", "https://bsky.app/profile/acme.bsky.social", "bsky.app", "bluesky",
                  "acme.bsky.social"),
      social_case("behance account", "https://www.behance.net/acme", "behance.net", "behance", "acme"),
      social_case("behance galleries", "https://www.behance.net/galleries", "behance.net", "behance", ""),
      social_case("dribbble shot", "https://dribbble.com/shots/1", "dribbble.com", "dribbble", ""),
      social_case("pinterest account", "https://www.pinterest.com/acme/boards", "pinterest.com", "pinterest", "acme"),
      social_case("pinterest pin", "https://www.pinterest.com/pin/1", "pinterest.com", "pinterest", ""),
      social_case("linkedin company", "https://www.linkedin.com/company/acme/", "linkedin.com", "linkedin", "acme"),
      social_case("linkedin feed", "https://www.linkedin.com/feed/", "linkedin.com", "linkedin", ""),
      social_case("youtube channel, encoded", "https://www.youtube.com/%40acme/videos", "youtube.com", "youtube",
                  "acme", "video"),
      social_case("youtube video", "https://www.youtube.com/watch?v=1", "youtube.com", "youtube", "", "video"),
      social_case("youtube studio", "https://studio.youtube.com/channel/UC1", "studio.youtube.com", "youtube-studio",
                  ""),
  };
}

// The same open prefix for the gitlab reader's rows.
const std::string kGl = R"({"site":"gitlab","category":"code")";

// '/-/' ends the project path, which may span nested groups, and the workspace is its first
// segment. A merge request key takes '!', an issue or work item '#', and an epic '&' with the
// planning category. The title is the part before ' (' in the page title. Credentials, port, query
// and fragment never reach the remote. On a self-hosted host an unknown area after '/-/' leaves
// the context empty, while on gitlab.com a project path without '/-/' is still read.
std::vector<Case> gitlab_cases() {
  return {
      {"self-hosted merge request", "https://git.example.org/team/app/-/merge_requests/7",
       "Add cache (!7) · Merge requests · team / app · GitLab", "git.example.org",
       kGl + R"(,"workspace":"team","project":"team/app","remote":"git.example.org/team/app",)"
             R"("item":{"type":"merge_request","key":"!7","title":"Add cache"}})",
       "gitlab|team|team/app", "team/app"},
      {"self-hosted unknown area", "https://git.example.org/team/app/-/xyz/7", "", "git.example.org", "{}",
       "git.example.org||", "git.example.org"},
      {"nested group issue", "https://gitlab.com/team/sub/app/-/issues/3",
       "Bug (#3) · Issues · team / sub / app · GitLab", "gitlab.com",
       kGl + R"(,"workspace":"team","project":"team/sub/app","remote":"gitlab.com/team/sub/app",)"
             R"("item":{"type":"issue","key":"#3","title":"Bug"}})",
       "gitlab|team|team/sub/app", "team/sub/app"},
      {"work item", "https://gitlab.com/team/app/-/work_items/9", "Task (#9) · Work items · GitLab", "gitlab.com",
       kGl + R"(,"workspace":"team","project":"team/app","remote":"gitlab.com/team/app",)"
             R"("item":{"type":"issue","key":"#9","title":"Task"}})",
       "gitlab|team|team/app", "team/app"},
      {"epic", "https://gitlab.com/team/app/-/epics/4", "Big thing (&4) · Epics · GitLab", "gitlab.com",
       R"({"site":"gitlab","category":"planning","workspace":"team","project":"team/app",)"
       R"("remote":"gitlab.com/team/app","item":{"type":"epic","key":"&4","title":"Big thing"}})",
       "gitlab|team|team/app", "team/app"},
      {"new merge request", "https://gitlab.com/team/app/-/merge_requests/new", "", "gitlab.com",
       kGl + R"(,"workspace":"team","project":"team/app","remote":"gitlab.com/team/app"})", "gitlab|team|team/app",
       "team/app"},
      {"project without dash", "https://user:pw@gitlab.com:8443/team/app/tree?x=1#top", "", "gitlab.com",
       kGl + R"(,"workspace":"team","project":"team/app","remote":"gitlab.com/team/app"})", "gitlab|team|team/app",
       "team/app"},
      {"group", "https://gitlab.com/groups/team", "", "gitlab.com", kGl + R"(,"workspace":"team"})", "gitlab|team|",
       "team"},
      {"reserved", "https://gitlab.com/explore/projects", "", "gitlab.com", kGl + "}", "gitlab||", "gitlab.com"},
      {"owner only", "https://gitlab.com/team", "", "gitlab.com", kGl + R"(,"workspace":"team"})", "gitlab|team|",
       "team"},
  };
}

std::vector<Case> frame_cases() {
  // 400 characters, well over the title limit: the row below expects 299 of them plus the
  // ellipsis, and a 300-character title is kept whole.
  const std::string long_title(400, 'a');
  const std::string long_owner(250, 'w');
  // 199 characters plus the ellipsis make the 200 that workspace and project may hold; the remote
  // keeps the whole owner.
  const std::string clipped_owner = std::string(199, 'w') + "…";
  return {
      {"www and the category table", "https://www.dropbox.com/home", "", "dropbox.com", R"({"category":"docs"})",
       "dropbox.com||", "dropbox.com"},
      {"unknown host", "https://example.org/a/b?c=d", "Anything", "example.org", "{}", "example.org||", "example.org"},
      {"parent domain row", "https://dash.cloudflare.com/abc", "", "dash.cloudflare.com", R"({"category":"code"})",
       "dash.cloudflare.com||", "dash.cloudflare.com"},
      {"own host row before its parent", "https://new.express.adobe.com/", "", "new.express.adobe.com",
       R"({"category":"design"})", "new.express.adobe.com||", "new.express.adobe.com"},
      {"subdomain of a row", "https://en.wikipedia.org/wiki/Rust", "", "en.wikipedia.org", R"({"category":"research"})",
       "en.wikipedia.org||", "en.wikipedia.org"},
      {"a top-level label alone is never looked up", "https://com/", "", "com", "{}", "com||", "com"},
      {"ip address", "http://127.0.0.1:8080/x", "", "127.0.0.1", "{}", "127.0.0.1||", "127.0.0.1"},
      {"bracketed address", "http://[::1]:3000/", "", "[::1]", "{}", "[::1]||", "[::1]"},
      {"no slashes after the scheme", "https:github.com/acme", "", "", "", "", ""},
      {"empty host", "http:///x", "", "", "", "", ""},
      {"only www", "https://www./x", "", "", "", "", ""},
      {"not an address", "not a url", "", "", "", "", ""},
      {"empty address", "", "", "", "", "", ""},
      {"mail address", "mailto:someone@example.com", "", "", "", "", ""},
      {"long item title is clipped", "https://github.com/acme/x/issues/1", long_title + " · Issue #1 · acme/x · GitHub",
       "github.com",
       kGh +
           R"(,"workspace":"acme","project":"acme/x","remote":"github.com/acme/x",)"
           R"("item":{"type":"issue","key":"#1","title":")" +
           std::string(299, 'a') + R"(…"}})",
       "github|acme|acme/x", "acme/x"},
      {"clip never splits a surrogate pair", "https://github.com/acme/x/issues/1",
       std::string(298, 'a') + "😀" + std::string(10, 'b'), "github.com",
       kGh +
           R"(,"workspace":"acme","project":"acme/x","remote":"github.com/acme/x",)"
           R"("item":{"type":"issue","key":"#1","title":")" +
           std::string(298, 'a') + R"(…"}})",
       "github|acme|acme/x", "acme/x"},
      {"title at the limit is kept", "https://github.com/acme/x/issues/1", std::string(300, 'c'), "github.com",
       kGh +
           R"(,"workspace":"acme","project":"acme/x","remote":"github.com/acme/x",)"
           R"("item":{"type":"issue","key":"#1","title":")" +
           std::string(300, 'c') + R"("}})",
       "github|acme|acme/x", "acme/x"},
      {"each field has its own limit", "https://github.com/" + long_owner + "/r", "", "github.com",
       kGh + R"(,"workspace":")" + clipped_owner + R"(","project":")" + clipped_owner + R"(","remote":"github.com/)" +
           long_owner + R"(/r"})",
       "github|" + clipped_owner + "|" + clipped_owner, clipped_owner},
      {"project key limit", "https://linear.app/acme/team/" + std::string(70, 'K'), "", "linear.app",
       R"({"site":"linear","category":"planning","workspace":"acme","projectKey":")" + std::string(59, 'K') + R"(…"})",
       "linear|acme|" + std::string(59, 'K') + "…", std::string(59, 'K') + "…"},
      {"item key limit", "https://app.slack.com/client/T1", std::string(80, 'c') + " (Channel) - Acme - Slack",
       "app.slack.com",
       R"({"site":"slack","category":"communication","workspace":"Acme","item":{"type":"channel","key":"#)" +
           std::string(58, 'c') + R"(…"}})",
       "slack|Acme|", "Acme"},
      {"text is escaped in the answer", "https://github.com/acme/x/issues/2", "Say \"hi\"\\now · Issue #2",
       "github.com",
       kGh + R"(,"workspace":"acme","project":"acme/x","remote":"github.com/acme/x",)"
             R"("item":{"type":"issue","key":"#2","title":"Say \"hi\"\\now"}})",
       "github|acme|acme/x", "acme/x"},
  };
}

// Each TEST_F builds its own fixture, so every table runs on a fresh ScriptHost loaded with the
// embedded script, and no state crosses tables.
class DetectRules : public testing::Test {
 protected:
  ScriptHost host_{std::string(detection_script())};
};

// Declares one test per table. cases names a function, called once to build the rows. A failed
// ASSERT inside expect_case returns only from that call, so one table reports every failing row.
#define RULE_TABLE(test_name, cases)                     \
  TEST_F(DetectRules, test_name) {                       \
    for (const Case& c : cases()) expect_case(host_, c); \
  }

// Each table is its own test, so a failure names the group of sites it belongs to.
RULE_TABLE(GitHub, github_cases)
RULE_TABLE(Bitbucket, bitbucket_cases)
RULE_TABLE(AzureDevOps, azure_cases)
RULE_TABLE(ConfluenceAndJira, atlassian_cases)
RULE_TABLE(LinearAndTrello, tracker_cases)
RULE_TABLE(NotionAndGoogle, document_cases)
RULE_TABLE(DesignTools, design_cases)
RULE_TABLE(HostingChatMeetingsQuestions, hosting_and_chat_cases)
RULE_TABLE(Social, social_cases)
RULE_TABLE(GitLab, gitlab_cases)
RULE_TABLE(AddressesLimitsAndKeys, frame_cases)

TEST(DetectRulesThread, DetectUsesTheEmbeddedScript) {
  // detect without a caller's host runs the embedded script itself and gives the same dropbox
  // answer as the fixture.
  EXPECT_EQ(
      detect("https://www.dropbox.com/home", ""),
      R"({"host":"dropbox.com","context":{"category":"docs"},"sessionKey":"dropbox.com||","label":"dropbox.com"})");
  // An empty host gives no answer here as well.
  EXPECT_EQ(detect("http:///x", ""), std::nullopt);
}

// The frame, with a reader of the test's own put in front of the others.
struct FrameCase {
  const char* name;
  // JavaScript source of a reader function, pasted into the script as written.
  const char* reader;
  const char* url;
  // The whole expected answer text.
  const char* want;
};

TEST(DetectFrame, ReaderResultsAreLimitedAndKeyed) {
  const FrameCase cases[] = {
      {"a throwing reader is passed over", "() => { throw new Error('no'); }", "https://github.com/acme",
       R"({"host":"github.com","context":{"site":"github","category":"code","workspace":"acme"},)"
       R"("sessionKey":"github|acme|","label":"acme"})"},
      {"an item without type is a page", "() => ({ site: 's', item: { title: 't' } })", "https://github.com/",
       R"({"host":"github.com","context":{"site":"s","category":"code","item":{"type":"page","title":"t"}},)"
       R"("sessionKey":"s||","label":"github.com"})"},
      {"an empty item is dropped", "() => ({ site: 's', category: 'c', item: { type: ' ', key: '' } })",
       "https://a.example/",
       R"({"host":"a.example","context":{"site":"s","category":"c","item":{"type":"page"}},)"
       R"("sessionKey":"s||","label":"a.example"})"},
      {"keys from a workspace", "() => ({ site: 'github', category: 'code', workspace: 'acme' })", "https://a.example/",
       R"({"host":"a.example","context":{"site":"github","category":"code","workspace":"acme"},)"
       R"("sessionKey":"github|acme|","label":"acme"})"},
      {"keys from a project key", "() => ({ site: 'jira', workspace: 'acme', projectKey: 'ABC' })",
       "https://acme.atlassian.net/x",
       R"({"host":"acme.atlassian.net","context":{"site":"jira","category":"planning","workspace":"acme",)"
       R"("projectKey":"ABC"},"sessionKey":"jira|acme|ABC","label":"ABC"})"},
      {"a null category is filled from the table", "() => ({ category: null, workspace: '  w  ' })",
       "https://www.figma.com/x",
       R"({"host":"figma.com","context":{"category":"design","workspace":"w"},)"
       R"("sessionKey":"figma.com|w|","label":"w"})"},
      {"blank values are dropped", "() => ({ site: 'x', workspace: '   ', project: '' })", "https://a.example/",
       R"({"host":"a.example","context":{"site":"x"},"sessionKey":"x||","label":"a.example"})"},
      {"site and type limits", "() => ({ site: 's'.repeat(50), category: 'k', item: { type: 't'.repeat(41) } })",
       "https://a.example/",
       R"({"host":"a.example","context":{"site":"sssssssssssssssssssssssssssssssssssssss…","category":"k",)"
       R"("item":{"type":"ttttttttttttttttttttttttttttttttttttttt…"}},)"
       R"("sessionKey":"sssssssssssssssssssssssssssssssssssssss…||","label":"a.example"})"},
      {"the page record",
       "(p) => ({ site: p.host, workspace: p.segs.join(','), project: p.title + '|' + "
       "p.url.searchParams.get('q') + '|' + p.url.searchParams.get('b') + '|' + p.url.searchParams.get('z') })",
       "https://WWW.A.example/x%2Fy//%zz/?q=a+b%21&b=%E0&q=2#h",
       R"({"host":"a.example","context":{"site":"a.example","workspace":"x/y,%zz","project":"|a b!|%E0|null"},)"
       R"("sessionKey":"a.example|x/y,%zz||a b!|%E0|null","label":"|a b!|%E0|null"})"},
  };
  // A new host per case, so the reader added by one case never reaches the next.
  for (const FrameCase& c : cases) {
    // The unshift line goes after the script, so PARSERS already exists when it runs.
    ScriptHost host(std::string(detection_script()) + "\nPARSERS.unshift(" + c.reader + ");\n");
    EXPECT_EQ(host.detect(c.url, ""), std::string(c.want)) << c.name;
  }
}

// Every reader is replaced by one that throws, before any detect call.
TEST(DetectFrame, EveryReaderThatThrowsLeavesTheTable) {
  // With all readers failing, a known page still gets its table category.
  ScriptHost host(std::string(detection_script()) +
                  "\nfor (let i = 0; i < PARSERS.length; i++) PARSERS[i] = () => { throw 1; };\n");
  // An answer still comes: the host, its table category, and a sessionKey and label built from the
  // host alone.
  EXPECT_EQ(host.detect("https://github.com/acme/x/pull/1", "t"),
            R"({"host":"github.com","context":{"category":"code"},"sessionKey":"github.com||","label":"github.com"})");
}

}  // namespace
}  // namespace webpage
