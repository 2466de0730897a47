"use strict";

// categories: which kind of work a host stands for when no site reader knows
// the page better. Hosts are lower-case and without "www."; a row also covers
// every subdomain of its host (see categoryOf), so a service's registered
// domain is listed unless one of its hosts means something else.
const CATEGORY_ROWS = [
  ["code", [
    "github.com", "gitlab.com", "bitbucket.org", "dev.azure.com", "codesandbox.io",
    "stackblitz.com", "replit.com", "vercel.com", "netlify.com", "npmjs.com", "pypi.org",
    "sentry.io", "console.cloud.google.com", "console.aws.amazon.com", "portal.azure.com",
    "cloudflare.com", "supabase.com", "render.com", "railway.com", "fly.io", "hetzner.com",
    "digitalocean.com", "postman.com",
  ]],
  ["research", [
    "stackoverflow.com", "stackexchange.com", "developer.mozilla.org", "devdocs.io",
    "wikipedia.org", "medium.com", "dev.to", "readthedocs.io",
  ]],
  ["docs", [
    "confluence.com", "notion.so", "notion.site", "coda.io", "obsidian.md", "drive.google.com",
    "dropbox.com", "box.com", "sharepoint.com", "onedrive.live.com",
  ]],
  ["planning", [
    "linear.app", "trello.com", "asana.com", "clickup.com", "monday.com", "basecamp.com",
    "height.app", "shortcut.com", "youtrack.cloud", "airtable.com", "todoist.com",
    "productboard.com", "atlassian.net",
  ]],
  ["design", [
    "figma.com", "canva.com", "miro.com", "whimsical.com", "framer.com", "webflow.com",
    "penpot.app", "excalidraw.com", "adobe.com", "express.adobe.com", "spline.design",
    "unsplash.com", "coolors.co", "fonts.google.com", "lottiefiles.com", "framer.website",
  ]],
  ["writing", [
    "docs.google.com", "grammarly.com", "hemingwayapp.com", "overleaf.com", "wordpress.com",
    "ghost.io", "substack.com", "deepl.com",
  ]],
  ["communication", [
    "slack.com", "discord.com", "teams.microsoft.com", "web.whatsapp.com", "web.telegram.org",
    "chat.google.com",
  ]],
  ["mail", [
    "mail.google.com", "outlook.office.com", "outlook.live.com", "outlook.office365.com",
    "proton.me", "app.fastmail.com", "app.hey.com",
  ]],
  ["admin", [
    "calendar.google.com", "stripe.com", "paypal.com", "lexoffice.de", "sevdesk.de",
    "qbo.intuit.com", "xero.com", "freshbooks.com", "harvestapp.com", "vemlo.app",
  ]],
  ["meeting", [
    "meet.google.com", "zoom.us", "whereby.com", "around.co",
  ]],
  ["social", [
    "x.com", "twitter.com", "instagram.com", "facebook.com", "business.facebook.com",
    "linkedin.com", "tiktok.com", "threads.net", "threads.com", "bsky.app", "pinterest.com",
    "reddit.com", "behance.net", "dribbble.com", "buffer.com", "hootsuite.com", "later.com",
    "studio.youtube.com",
  ]],
  ["video", [
    "youtube.com", "vimeo.com", "twitch.tv", "loom.com",
  ]],
  ["ai", [
    "chatgpt.com", "chat.openai.com", "claude.ai", "gemini.google.com", "perplexity.ai",
    "copilot.microsoft.com", "chat.mistral.ai", "v0.app", "lovable.dev", "bolt.new",
    "midjourney.com",
  ]],
];

// A Map, so that no host can ever hit a property of Object.prototype.
const CATEGORY_BY_HOST = new Map();
for (const [category, hosts] of CATEGORY_ROWS) {
  for (const host of hosts) CATEGORY_BY_HOST.set(host, category);
}
