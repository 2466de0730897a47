
// web-context: the address reader and the entry point.

const ADDRESS = /^([a-z][a-z0-9+.-]*:)\/\/(?:[^@/?#]*@)?(\[[^\]]*\]|[^:/?#]*)(?::\d*)?([^?#]*)(\?[^#]*)?(#.*)?$/i;

function decodeQueryPart(text) {
  try {
    return decodeURIComponent(text.replace(/\+/g, " "));
  } catch (e) {
    return text;
  }
}

class MiniSearchParams {
  constructor(search) {
    this.pairs = [];
    const query = search.startsWith("?") ? search.slice(1) : search;
    for (const piece of query.split("&")) {
      if (piece === "") continue;
      const eq = piece.indexOf("=");
      const name = eq >= 0 ? piece.slice(0, eq) : piece;
      const value = eq >= 0 ? piece.slice(eq + 1) : "";
      this.pairs.push([decodeQueryPart(name), decodeQueryPart(value)]);
    }
  }

  get(name) {
    for (const [key, value] of this.pairs) {
      if (key === name) return value;
    }
    return null;
  }
}

// Just enough of an address reader for the rules above; the engine the
// program embeds has no URL class of its own.
class MiniUrl {
  constructor(address) {
    const text = String(address);
    const parts = ADDRESS.exec(text);
    if (!parts) throw new TypeError("Invalid URL: " + text);
    this.protocol = parts[1].toLowerCase();
    this.hostname = parts[2].toLowerCase();
    this.pathname = parts[3] || "/";
    this.search = parts[4] || "";
    this.hash = parts[5] || "";
    this.searchParams = new MiniSearchParams(this.search);
  }
}

if (typeof globalThis.URL !== "function") globalThis.URL = MiniUrl;

function hostOf(hostname) {
  const host = String(hostname).toLowerCase();
  return host.startsWith("www.") ? host.slice(4) : host;
}

// Describes a page: JSON text of {host, context, sessionKey, label}, or null
// when the address cannot be read or has no host.
function vemloDetect(url, title) {
  let parsed;
  try {
    parsed = new URL(url);
  } catch (e) {
    return null;
  }
  const host = hostOf(parsed.hostname);
  if (!host) return null;
  const context = detectContext(url, title);
  return JSON.stringify({
    host: host,
    context: context,
    sessionKey: sessionKeyOf(context, host),
    label: sessionLabelOf(context, host),
  });
}

globalThis.vemloDetect = vemloDetect;
