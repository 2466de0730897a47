
// index: reader order, context assembly, limits and keys.

// The first reader that knows the page wins; gitlab comes last because it
// also claims self-hosted instances by their path shape alone.
const PARSERS = [
  github, bitbucket, azureDevOps, confluence, jira, linear, trello, notion, googleWorkspace,
  figma, titleDesign, webflow, hosting, slack, meetings, stackOverflow, social, gitlab,
];

function decodeSegment(segment) {
  try {
    return decodeURIComponent(segment);
  } catch (e) {
    return segment;
  }
}

// The host, then each parent domain, never a top-level label alone.
function categoryOf(host) {
  const labels = host.split(".");
  for (let i = 0; labels.length - i >= 2; i++) {
    const category = CATEGORY_BY_HOST.get(labels.slice(i).join("."));
    if (category !== undefined) return category;
  }
  return undefined;
}

function limit(raw) {
  const item = raw.item
    ? {
      type: clip(raw.item.type, 40) || "page",
      key: clip(raw.item.key, 60),
      title: clip(raw.item.title, 300),
    }
    : undefined;
  return compact({
    site: clip(raw.site, 40),
    category: clip(raw.category, 40),
    workspace: clip(raw.workspace, 200),
    project: clip(raw.project, 200),
    projectKey: clip(raw.projectKey, 60),
    remote: clip(raw.remote, 300),
    item: item,
  });
}

function detectContext(url, title) {
  let parsed;
  try {
    parsed = new URL(url);
  } catch (e) {
    return {};
  }
  const page = {
    url: parsed,
    segs: parsed.pathname.split("/").filter((s) => s !== "").map(decodeSegment),
    host: hostOf(parsed.hostname),
    title: textOf(title),
  };
  let raw = null;
  for (const parse of PARSERS) {
    try {
      raw = parse(page);
    } catch (e) {
      raw = null;
    }
    if (raw) break;
  }
  raw = raw || {};
  if (raw.category === undefined || raw.category === null) {
    raw = Object.assign({}, raw, { category: categoryOf(page.host) });
  }
  return limit(raw);
}

// Groups pages of one site, workspace and project: "site|workspace|project".
function sessionKeyOf(context, host) {
  const site = context.site !== undefined ? context.site : host;
  const workspace = context.workspace !== undefined ? context.workspace : "";
  let project = "";
  if (context.project !== undefined) project = context.project;
  else if (context.projectKey !== undefined) project = context.projectKey;
  return [site, workspace, project].join("|");
}

function sessionLabelOf(context, host) {
  for (const value of [context.project, context.projectKey, context.workspace]) {
    if (value !== undefined) return value;
  }
  return host;
}
