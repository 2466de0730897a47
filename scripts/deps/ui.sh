#!/usr/bin/env bash
# The page's build needs node 20.19 or newer with npm (ui.apt lists the nodejs
# package that carries both on this machine). Debian 12's own nodejs is older
# and ships npm apart, so say what is missing instead of failing later in the build.
set -euo pipefail
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "ui.sh: node and npm are needed for the page (a nodejs 20 package with npm)" >&2
  exit 1
fi
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "ui.sh: node $(node --version) is too old for the page's build; 20.19 or newer is needed" >&2
  exit 1
fi
