
// util: text helpers shared by the site readers and the frame.

// Characters that separate a page's own title from the site name behind it.
const TITLE_SEPARATORS = "-\\u2013\\u2014\\u00b7|,";

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

function textOf(value) {
  return value === undefined || value === null ? "" : String(value);
}

// Removes trailing " - Site" style suffixes, each tried once in the order given.
function stripSuffix(title, ...suffixes) {
  let t = textOf(title).trim();
  for (const suffix of suffixes) {
    const tail = new RegExp("\\s*[" + TITLE_SEPARATORS + "]\\s*" + escapeRegExp(suffix) + "\\s*$", "i");
    t = t.replace(tail, "");
  }
  return t.trim();
}

// The leading part of a "Name - Section - Owner/Repo - GitHub" title, whose
// parts GitHub separates with middle dots.
function firstPart(title) {
  const t = stripSuffix(title, "GitHub");
  const cut = t.indexOf(" \u00b7 ");
  return (cut >= 0 ? t.slice(0, cut) : t).trim();
}

function unslug(text) {
  return textOf(text).replace(/[-_+]+/g, " ").replace(/\s+/g, " ").trim();
}

// Ids, hashes and similar machine texts, which make poor workspace names.
function looksTechnical(text) {
  return /^(?:\d{6,}|[0-9a-fA-F]{16,}|[A-Za-z0-9_-]{20,})$/.test(textOf(text));
}

// Trims, then cuts to at most max UTF-16 units with a closing ellipsis.
function clip(s, max) {
  if (s === undefined || s === null || s === "") return undefined;
  const t = String(s).trim();
  if (t.length <= max) return t;
  let kept = t.slice(0, max - 1);
  // A lone high surrogate left at the cut would make the answer invalid
  // UTF-8 and lose the whole page description on the native side.
  const last = kept.charCodeAt(kept.length - 1);
  if (last >= 0xd800 && last <= 0xdbff) kept = kept.slice(0, -1);
  return kept + "\u2026";
}

// Drops absent, null and empty values; nested objects are compacted in turn
// and dropped when nothing is left.
function compact(object) {
  const out = {};
  for (const key of Object.keys(object)) {
    let value = object[key];
    if (value === undefined || value === null || value === "") continue;
    if (typeof value === "object" && !Array.isArray(value)) {
      value = compact(value);
      if (Object.keys(value).length === 0) continue;
    }
    out[key] = value;
  }
  return out;
}

function isNum(segment) {
  return typeof segment === "string" && /^\d+$/.test(segment);
}

// True for a host below domain ("a.b.c" is under "b.c", "b.c" is not).
function hostUnder(host, domain) {
  return host.endsWith("." + domain);
}

// The labels of host in front of ".domain" (the host must be under it).
function hostPrefix(host, domain) {
  return host.slice(0, host.length - domain.length - 1);
}

function firstLabel(host) {
  return host.split(".")[0];
}
