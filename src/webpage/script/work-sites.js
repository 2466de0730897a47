
// work-sites: trackers, documents, design tools, hosting, chat, meetings,
// questions and social sites.

// Every Jira and Confluence cloud site is a subdomain named after its workspace.
const ATLASSIAN_DOMAIN = "atlassian.net";
const LINEAR_HOST = "linear.app";
const TRELLO_HOST = "trello.com";
const NOTION_HOST = "notion.so";
const NOTION_SITES_DOMAIN = "notion.site";
const GOOGLE_DOCS_HOST = "docs.google.com";
const GOOGLE_DRIVE_HOST = "drive.google.com";
const FIGMA_HOST = "figma.com";
const WEBFLOW_HOST = "webflow.com";
const WEBFLOW_DESIGNER_DOMAIN = "design.webflow.com";
const VERCEL_HOST = "vercel.com";
const NETLIFY_APP_HOST = "app.netlify.com";
const SLACK_DOMAIN = "slack.com";
const SLACK_APP_HOST = "app.slack.com";
const GOOGLE_MEET_HOST = "meet.google.com";
const TEAMS_HOSTS = new Set(["teams.microsoft.com", "teams.live.com"]);
const ZOOM_HOST = "zoom.us";
const ROOM_HOSTS = new Set(["whereby.com", "around.co"]);
const STACK_OVERFLOW_HOST = "stackoverflow.com";
const STACK_EXCHANGE_DOMAIN = "stackexchange.com";
const LINKEDIN_HOST = "linkedin.com";
const YOUTUBE_HOST = "youtube.com";
const YOUTUBE_STUDIO_HOST = "studio.youtube.com";

// "ABC-123": group 1 is the project key.
const ISSUE_KEY = /\b([A-Z][A-Z0-9_]{1,19})-(\d{1,7})\b/;
const WHOLE_ISSUE_KEY = new RegExp("^" + ISSUE_KEY.source.slice(2, -2) + "$");

function confluence(page) {
  if (!hostUnder(page.host, ATLASSIAN_DOMAIN) || page.segs[0] !== "wiki") return null;
  const ctx = { site: "confluence", category: "docs", workspace: hostPrefix(page.host, ATLASSIAN_DOMAIN) };
  const segs = page.segs;
  if (segs[1] !== "spaces" || segs[2] === undefined) return ctx;
  ctx.projectKey = segs[2];
  // "Page - Space - Confluence"; a page title may itself hold " - ".
  const parts = stripSuffix(page.title, "Confluence").split(" - ");
  if (parts.length >= 2) ctx.project = parts[parts.length - 1].trim();
  if (segs[3] === "pages") {
    let name;
    if (parts.length >= 2) name = parts.slice(0, -1).join(" - ");
    else if (segs[5] !== undefined) name = unslug(segs[5]);
    if (name) ctx.item = { type: "page", title: name };
  }
  return ctx;
}

function jira(page) {
  const cloud = hostUnder(page.host, ATLASSIAN_DOMAIN);
  const segs = page.segs;
  const first = segs[0];
  const isJira = (cloud && (first === "browse" || first === "jira" || first === "secure"))
    || (first === "browse" && segs[1] !== undefined && /^[A-Z][A-Z0-9_]+-\d/.test(segs[1]));
  if (!isJira) return null;
  const ctx = {
    site: "jira",
    category: "planning",
    workspace: cloud ? hostPrefix(page.host, ATLASSIAN_DOMAIN) : page.host,
  };
  const path = "/" + segs.join("/");
  const project = /\/projects\/([A-Z][A-Z0-9_]+)(?=\/|$)/.exec(path);
  if (project) ctx.projectKey = project[1];
  let key = first === "browse" ? segs[1] : undefined;
  if (key === undefined) key = page.url.searchParams.get("selectedIssue");
  if (key === undefined || key === null) key = segs.find((s) => WHOLE_ISSUE_KEY.test(s));
  const whole = key === undefined || key === null ? null : WHOLE_ISSUE_KEY.exec(key);
  if (whole) {
    ctx.projectKey = whole[1];
    const summary = stripSuffix(page.title, "Jira", "Jira Software")
      .replace(/^\[[A-Z][A-Z0-9_]+-\d+\]\s*/, "")
      .trim();
    ctx.item = { type: "issue", key: key, title: summary || undefined };
  }
  return ctx;
}

function linear(page) {
  if (page.host !== LINEAR_HOST) return null;
  const [ws, area, id] = page.segs;
  const ctx = { site: "linear", category: "planning", workspace: ws };
  const issue = area === "issue" && id !== undefined ? ISSUE_KEY.exec(id) : null;
  if (issue) {
    ctx.projectKey = issue[1];
    const head = stripSuffix(page.title, "Linear");
    const title = head.startsWith(issue[0]) ? head.slice(issue[0].length).replace(/^\s+/, "") : head;
    ctx.item = { type: "issue", key: issue[0], title: title || undefined };
  } else if (area === "project" && id !== undefined) {
    ctx.project = unslug(id.replace(/-[0-9a-fA-F]{8,}$/, ""));
  } else if (area === "team" && id !== undefined) {
    ctx.projectKey = id;
  }
  return ctx;
}

function trello(page) {
  if (page.host !== TRELLO_HOST) return null;
  const ctx = { site: "trello", category: "planning" };
  // "Card | Board | Trello" on a card, "Board | Trello" on a board.
  const parts = stripSuffix(page.title, "Trello").split(" | ").map((p) => p.trim());
  const first = page.segs[0];
  if (first === "b" && parts[0]) {
    ctx.project = parts[0];
  } else if (first === "c") {
    if (parts[1]) ctx.project = parts[1];
    if (parts[0]) ctx.item = { type: "card", title: parts[0] };
  }
  return ctx;
}

function notion(page) {
  const published = hostUnder(page.host, NOTION_SITES_DOMAIN);
  if (page.host !== NOTION_HOST && !published) return null;
  const ctx = { site: "notion", category: "docs" };
  if (page.segs.length >= 2 && !looksTechnical(page.segs[0])) ctx.workspace = page.segs[0];
  if (published) ctx.workspace = hostPrefix(page.host, NOTION_SITES_DOMAIN);
  const name = stripSuffix(page.title, "Notion");
  if (name) ctx.item = { type: "page", title: name };
  return ctx;
}

// First path segment on the documents host: item type and the title suffix.
const GOOGLE_DOC_KINDS = new Map([
  ["document", ["document", "Google Docs"]],
  ["spreadsheets", ["spreadsheet", "Google Sheets"]],
  ["presentation", ["presentation", "Google Slides"]],
  ["forms", ["form", "Google Forms"]],
]);

function googleWorkspace(page) {
  if (page.host === GOOGLE_DOCS_HOST) {
    const kind = GOOGLE_DOC_KINDS.get(page.segs[0]);
    if (kind === undefined) return { site: "google-docs", category: "writing" };
    const [type, suffix] = kind;
    const name = stripSuffix(page.title, suffix) || undefined;
    return {
      site: "google-docs",
      category: type === "spreadsheet" ? "admin" : "writing",
      project: name,
      item: { type: type, title: name },
    };
  }
  if (page.host === GOOGLE_DRIVE_HOST) {
    const ctx = { site: "google-drive", category: "docs" };
    if (page.segs.includes("folders")) {
      const name = stripSuffix(page.title, "Google Drive");
      if (name) ctx.project = name;
    }
    return ctx;
  }
  return null;
}

const FIGMA_ITEM_TYPES = new Map([
  ["file", "design"], ["design", "design"], ["proto", "prototype"], ["board", "board"],
  ["slides", "presentation"], ["make", "design"], ["site", "site"],
]);

function figma(page) {
  if (page.host !== FIGMA_HOST) return null;
  const ctx = { site: "figma", category: "design" };
  const segs = page.segs;
  const type = FIGMA_ITEM_TYPES.get(segs[0]);
  if (type !== undefined) {
    let name = stripSuffix(page.title, "Figma", "FigJam");
    if (!name && segs[2] !== undefined) name = unslug(segs[2]);
    if (name) {
      ctx.project = name;
      ctx.item = { type: type, title: name };
    }
  } else if (segs[0] === "files" && segs.includes("project")) {
    const last = segs[segs.length - 1];
    if (!isNum(last)) ctx.project = unslug(last);
  }
  return ctx;
}

// Design tools whose addresses carry only ids: the title names the work.
const TITLE_DESIGN_SITES = new Map([
  ["canva.com", { site: "canva", suffixes: ["Canva"], type: "design" }],
  ["miro.com", { site: "miro", suffixes: ["Online Whiteboard for Visual Collaboration", "Miro"], type: "board" }],
  ["whimsical.com", { site: "whimsical", suffixes: ["Whimsical"], type: "board" }],
  ["framer.com", { site: "framer", suffixes: ["Framer"], type: "site" }],
  ["penpot.app", { site: "penpot", suffixes: ["Penpot"], type: "design" }],
  ["excalidraw.com", { site: "excalidraw", suffixes: ["Excalidraw"], type: "board" }],
]);

function titleDesign(page) {
  const row = TITLE_DESIGN_SITES.get(page.host);
  if (row === undefined) return null;
  const name = stripSuffix(page.title, ...row.suffixes);
  if (!name || name.toLowerCase() === row.site) return { site: row.site, category: "design" };
  return { site: row.site, category: "design", project: name, item: { type: row.type, title: name } };
}

function webflow(page) {
  if (hostUnder(page.host, WEBFLOW_DESIGNER_DOMAIN)) {
    return { site: "webflow", category: "design", project: firstLabel(page.host) };
  }
  if (page.host === WEBFLOW_HOST) {
    return { site: "webflow", category: "design", project: page.segs[0] === "design" ? page.segs[1] : undefined };
  }
  return null;
}

// Vercel pages outside a team's space.
const VERCEL_RESERVED = new Set(["dashboard", "docs", "new", "templates", "account", "login", "pricing", "guides"]);

function hosting(page) {
  const [first, second] = page.segs;
  if (page.host === VERCEL_HOST) {
    if (first === undefined || VERCEL_RESERVED.has(first)) return { site: "vercel", category: "code" };
    return { site: "vercel", category: "code", workspace: first, project: second };
  }
  if (page.host === NETLIFY_APP_HOST) {
    return { site: "netlify", category: "code", project: first === "sites" || first === "projects" ? second : undefined };
  }
  return null;
}

function slack(page) {
  if (page.host !== SLACK_APP_HOST && !hostUnder(page.host, SLACK_DOMAIN)) return null;
  const ctx = { site: "slack", category: "communication" };
  const channel = /^(.+?)\s*\((?:Channel|Private channel)\)\s*-\s*(.+)$/.exec(stripSuffix(page.title, "Slack"));
  if (channel) {
    ctx.workspace = channel[2].trim();
    ctx.item = { type: "channel", key: "#" + channel[1].trim() };
  } else if (page.host !== SLACK_APP_HOST) {
    ctx.workspace = firstLabel(page.host);
  }
  return ctx;
}

function meetings(page) {
  if (page.host === GOOGLE_MEET_HOST) {
    const code = page.segs[0];
    const item = code !== undefined && /^[a-z]{3}-[a-z]{4}-[a-z]{3}$/.test(code) ? { type: "meeting", key: code } : undefined;
    const name = stripSuffix(page.title, "Google Meet").replace(/^Meet\s*-\s*/, "");
    if (item !== undefined && name && name !== code) item.title = name;
    return { site: "google-meet", category: "meeting", item: item };
  }
  if (TEAMS_HOSTS.has(page.host)) return { site: "teams", category: "communication" };
  if (page.host === ZOOM_HOST || hostUnder(page.host, ZOOM_HOST)) return { site: "zoom", category: "meeting" };
  if (ROOM_HOSTS.has(page.host)) return { site: firstLabel(page.host), category: "meeting" };
  return null;
}

function stackOverflow(page) {
  if (page.host !== STACK_OVERFLOW_HOST && !hostUnder(page.host, STACK_EXCHANGE_DOMAIN)) return null;
  const ctx = { site: "stackoverflow", category: "research" };
  if (page.segs[0] === "questions" && isNum(page.segs[1])) {
    ctx.item = { type: "question", title: stripSuffix(page.title, "Stack Overflow") };
  }
  return ctx;
}

// Where a social site keeps the account handle, and which first segments
// are pages of the site rather than accounts.
const FIRST_SEGMENT = (segs) => segs[0];
const X_HANDLES = {
  site: "x",
  candidate: FIRST_SEGMENT,
  reserved: ["home", "explore", "notifications", "messages", "i", "settings", "compose", "search",
    "login", "logout", "tos", "privacy", "jobs"],
};
const THREADS_HANDLES = { site: "threads", candidate: FIRST_SEGMENT, reserved: ["search", "activity", "settings"] };
const SOCIAL_HANDLES = new Map([
  ["x.com", X_HANDLES],
  ["twitter.com", X_HANDLES],
  ["instagram.com", {
    site: "instagram",
    candidate: FIRST_SEGMENT,
    reserved: ["p", "reel", "reels", "explore", "direct", "accounts", "stories", "tv", "about"],
  }],
  ["threads.net", THREADS_HANDLES],
  ["threads.com", THREADS_HANDLES],
  ["tiktok.com", {
    site: "tiktok",
    candidate: (segs) => (segs[0] !== undefined && segs[0].startsWith("@") ? segs[0] : undefined),
    reserved: [],
  }],
  ["bsky.app", {
    site: "bluesky",
    candidate: (segs) => (segs[0] === "profile" ? segs[1] : undefined),
    reserved: [],
  }],
  ["behance.net", {
    site: "behance",
    candidate: FIRST_SEGMENT,
    reserved: ["search", "galleries", "joblist", "gallery", "onboarding"],
  }],
  ["dribbble.com", {
    site: "dribbble",
    candidate: FIRST_SEGMENT,
    reserved: ["shots", "search", "jobs", "designers", "tags", "session", "stories"],
  }],
  ["pinterest.com", {
    site: "pinterest",
    candidate: FIRST_SEGMENT,
    reserved: ["pin", "search", "ideas", "today", "business", "settings"],
  }],
]);

function social(page) {
  const handles = SOCIAL_HANDLES.get(page.host);
  if (handles !== undefined) {
    const ctx = { site: handles.site, category: "social" };
    const candidate = handles.candidate(page.segs);
    if (candidate !== undefined && !handles.reserved.includes(candidate.toLowerCase())) {
      ctx.workspace = candidate.replace(/^@/, "");
    }
    return ctx;
  }
  const [first, second] = page.segs;
  if (page.host === LINKEDIN_HOST) {
    const company = (first === "company" || first === "showcase") && second !== undefined;
    return { site: "linkedin", category: "social", workspace: company ? second : undefined };
  }
  if (page.host === YOUTUBE_HOST) {
    const channel = first !== undefined && first.startsWith("@");
    return { site: "youtube", category: "video", workspace: channel ? first.slice(1) : undefined };
  }
  if (page.host === YOUTUBE_STUDIO_HOST) return { site: "youtube-studio", category: "social" };
  return null;
}
