
// code-hosts: GitHub, Bitbucket, Azure DevOps and GitLab.

const GITHUB_HOST = "github.com";
const BITBUCKET_HOST = "bitbucket.org";
const AZURE_DEVOPS_HOST = "dev.azure.com";
// Before dev.azure.com every organisation had a host of its own here.
const AZURE_DEVOPS_ORG_DOMAIN = "visualstudio.com";
const GITLAB_HOST = "gitlab.com";

// First path segments on GitHub that are pages of the site, not owners.
const GITHUB_RESERVED = new Set([
  "about", "account", "apps", "codespaces", "collections", "copilot", "dashboard",
  "enterprise", "enterprises", "events", "explore", "features", "github-copilot", "issues",
  "login", "logout", "marketplace", "new", "notifications", "organizations", "pricing",
  "pulls", "search", "security", "sessions", "settings", "signup", "site", "sponsors",
  "stars", "topics", "trending", "watching",
]);

const GITLAB_RESERVED = new Set(["dashboard", "explore", "help", "admin", "users", "profile", "search", "-"]);

// What may follow "/-/" in a project path; on other hosts this is how a
// self-hosted GitLab is told from any site that happens to use "-".
const GITLAB_AREAS = new Set([
  "issues", "merge_requests", "work_items", "epics", "tree", "blob", "commits", "commit",
  "pipelines", "jobs", "boards", "milestones", "wikis", "settings", "branches", "tags",
]);

function github(page) {
  if (page.host !== GITHUB_HOST) return null;
  const ctx = { site: "github", category: "code" };
  const [first, second, area, fourth] = page.segs;
  if (first === undefined || GITHUB_RESERVED.has(first)) return ctx;
  if (first === "orgs" && second !== undefined) {
    ctx.workspace = second;
    if (area === "projects" && fourth !== undefined) {
      ctx.item = { type: "board", title: firstPart(page.title) };
      ctx.category = "planning";
    }
    return ctx;
  }
  ctx.workspace = first;
  if (second === undefined) return ctx;
  if (first === "users" || second === "projects") {
    // The account is the second segment only under "users"; "/acme/projects"
    // stays acme's.
    if (first === "users") ctx.workspace = second;
    ctx.category = "planning";
    return ctx;
  }
  ctx.project = first + "/" + second;
  ctx.remote = GITHUB_HOST + "/" + first + "/" + second;
  const head = firstPart(page.title);
  const num = isNum(fourth) ? fourth : undefined;
  if (area === "issues" && num !== undefined) {
    ctx.item = { type: "issue", key: "#" + num, title: head };
  } else if (area === "pull" && num !== undefined) {
    ctx.item = { type: "pull_request", key: "#" + num, title: head.replace(/\s+by\s+\S+$/, "") };
  } else if (area === "discussions" && num !== undefined) {
    ctx.item = { type: "discussion", key: "#" + num, title: head };
  } else if (area === "commit" && fourth !== undefined) {
    ctx.item = { type: "commit", key: fourth.slice(0, 7), title: head };
  } else if (area === "blob" && page.segs.length > 4) {
    ctx.item = { type: "file", title: page.segs.slice(4).join("/") };
  } else if (area === "wiki") {
    ctx.item = { type: "page", title: head };
    ctx.category = "docs";
  }
  return ctx;
}

function bitbucket(page) {
  if (page.host !== BITBUCKET_HOST) return null;
  const ctx = { site: "bitbucket", category: "code" };
  const [ws, repo, area, num] = page.segs;
  if (ws === undefined || ws === "account" || ws === "dashboard") return ctx;
  ctx.workspace = ws;
  if (repo === undefined) return ctx;
  ctx.project = ws + "/" + repo;
  ctx.remote = BITBUCKET_HOST + "/" + ws + "/" + repo;
  const head = stripSuffix(page.title, "Bitbucket");
  const colon = head.indexOf(": ");
  const after = colon >= 0 ? head.slice(colon + 2) : undefined;
  if (area === "pull-requests" && isNum(num)) {
    ctx.item = { type: "pull_request", key: "#" + num, title: after };
  } else if (area === "issues" && isNum(num)) {
    ctx.item = { type: "issue", key: "#" + num, title: after };
  }
  return ctx;
}

const AZURE_PLANNING_AREAS = new Set(["_boards", "_backlogs", "_sprints", "_queries"]);

function azureDevOps(page) {
  let org;
  let rest;
  if (page.host === AZURE_DEVOPS_HOST) {
    org = page.segs[0];
    rest = page.segs.slice(1);
  } else if (hostUnder(page.host, AZURE_DEVOPS_ORG_DOMAIN)) {
    org = hostPrefix(page.host, AZURE_DEVOPS_ORG_DOMAIN);
    rest = page.segs;
  } else {
    return null;
  }
  const ctx = { site: "azure-devops", category: "code", workspace: org };
  const [project, area, third, fourth, fifth] = rest;
  if (!org || project === undefined || project.startsWith("_")) return ctx;
  ctx.project = project;
  const head = stripSuffix(page.title, "Azure DevOps Services", "Azure DevOps", "Boards", "Repos");
  const titled = /^[\w ]+?\s\d+:\s*(.+)$/.exec(head);
  const itemTitle = titled ? titled[1] : undefined;
  const workItem = page.url.searchParams.get("workitem");
  if (area === "_git" && third !== undefined) {
    // Always the current host, also for pages of the older per-organisation hosts.
    ctx.remote = AZURE_DEVOPS_HOST + "/" + org + "/" + project + "/_git/" + third;
    if (fourth === "pullrequest" && isNum(fifth)) {
      ctx.item = { type: "pull_request", key: "!" + fifth, title: itemTitle };
    }
  } else if (area === "_workitems" && third === "edit" && isNum(fourth)) {
    ctx.item = { type: "work_item", key: "#" + fourth, title: itemTitle };
    ctx.category = "planning";
  } else if (isNum(workItem)) {
    ctx.item = { type: "work_item", key: "#" + workItem, title: itemTitle };
    ctx.category = "planning";
  } else if (AZURE_PLANNING_AREAS.has(area)) {
    ctx.category = "planning";
  } else if (area === "_wiki") {
    ctx.category = "docs";
  }
  return ctx;
}

// Tried last: on hosts other than GitLab's own it recognises self-hosted
// instances by their "/-/area" paths.
function gitlab(page) {
  const segs = page.segs;
  const dash = segs.indexOf("-");
  if (page.host !== GITLAB_HOST && dash <= 0) return null;
  if (page.host !== GITLAB_HOST && !GITLAB_AREAS.has(segs[dash + 1])) return null;
  const ctx = { site: "gitlab", category: "code" };
  const first = segs[0];
  if (first === undefined || GITLAB_RESERVED.has(first)) return ctx;
  if (first === "groups" && segs[1] !== undefined) {
    ctx.workspace = segs[1];
    return ctx;
  }
  const projectSegs = dash > 0 ? segs.slice(0, dash) : segs.slice(0, 2);
  ctx.workspace = projectSegs[0];
  if (projectSegs.length < 2) return ctx;
  ctx.project = projectSegs.join("/");
  ctx.remote = page.host + "/" + ctx.project;
  if (dash < 0) return ctx;
  const area = segs[dash + 1];
  const num = segs[dash + 2];
  let head = stripSuffix(page.title, "GitLab");
  const cut = head.indexOf(" \u00b7 ");
  head = (cut >= 0 ? head.slice(0, cut) : head).trim();
  if (!isNum(num)) return ctx;
  if (area === "issues" || area === "work_items") {
    ctx.item = { type: "issue", key: "#" + num, title: head.replace(/\s*\(#\d+\)$/, "") };
  } else if (area === "merge_requests") {
    ctx.item = { type: "merge_request", key: "!" + num, title: head.replace(/\s*\(!\d+\)$/, "") };
  } else if (area === "epics") {
    ctx.item = { type: "epic", key: "&" + num, title: head.replace(/\s*\(&\d+\)$/, "") };
    ctx.category = "planning";
  }
  return ctx;
}
