// The site a host name belongs to, for telling one web site from another.
//
//   "docs.www.example.co.uk" → "example.co.uk"     "www.example.com:8080" → "example.com"
//   "acme.atlassian.net" → "acme.atlassian.net"    "a.b.acme.atlassian.net" → "acme.atlassian.net"

/**
 * Services that give every customer a sub-domain of their own, so that each
 * customer counts as a site: Atlassian cloud, SharePoint Online, Azure DevOps
 * (older address form), GitHub Pages, GitLab Pages, Azure App Service, Heroku,
 * Vercel, Netlify, Cloudflare Pages, Shopify, Zendesk, Slack, Webflow, Notion.
 */
export const SHARED_HOST_SUFFIXES = [
  'atlassian.net',
  'sharepoint.com',
  'visualstudio.com',
  'github.io',
  'gitlab.io',
  'azurewebsites.net',
  'herokuapp.com',
  'vercel.app',
  'netlify.app',
  'pages.dev',
  'myshopify.com',
  'zendesk.com',
  'slack.com',
  'webflow.io',
  'notion.site',
] as const;

export const TWO_LEVEL_SUFFIXES: ReadonlySet<string> = new Set([
  'co.uk', 'org.uk', 'ac.uk', 'gov.uk', 'com.au', 'net.au', 'org.au', 'co.nz', 'co.jp', 'com.br',
  'com.cn', 'co.in', 'co.za', 'com.mx', 'com.tr', 'co.kr', 'com.sg', 'com.hk', 'co.at', 'or.at',
]);

const lastLabels = (labels: string[], n: number) => labels.slice(-n).join('.');

export function registrableDomain(host: string): string {
  const h = host
    .trim()
    .toLowerCase()
    .replace(/:\d+$/, '')
    .replace(/^www\./, '')
    .replace(/\.$/, '');
  if (!h.includes('.') || /^[\d.]+$/.test(h) || h.includes(':')) return h;
  const labels = h.split('.');
  if ((SHARED_HOST_SUFFIXES as readonly string[]).includes(h)) return h;
  const shared = SHARED_HOST_SUFFIXES.find((suffix) => h.endsWith(`.${suffix}`));
  if (shared) return lastLabels(labels, shared.split('.').length + 1);
  return TWO_LEVEL_SUFFIXES.has(lastLabels(labels, 2)) ? lastLabels(labels, 3) : lastLabels(labels, 2);
}
