#!/usr/bin/env bash
# Fetches the QuickJS-ng engine sources (Debian's qjs-src package, architecture
# all) into .deps/quickjs/ of the repository given as $1. Debian 12 has no such
# package, so apt runs with a private configuration of its own (sources, lists,
# cache and an empty status file under .deps/quickjs/apt); /etc is never touched.
# The package's hash is checked by apt against the signed archive index.
# Quiet and without network access once the sources are in place.
set -euo pipefail
root=${1:?usage: quickjs.sh REPO_ROOT}
dest=$root/.deps/quickjs
if [ -f "$dest/VERSION" ] && [ -f "$dest/src/quickjs.c" ] && [ -f "$dest/copyright" ]; then
  exit 0
fi

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
for tool in apt-get dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "quickjs.sh: $tool is missing" >&2
    exit 1
  fi
done
if [ ! -r "$keyring" ]; then
  echo "quickjs.sh: $keyring is missing (package debian-archive-keyring)" >&2
  exit 1
fi

# The Debian archive mirror this machine already uses for its own release.
# shellcheck disable=SC2016 # apt's own fields, not the shell's
mirror=${VEMLO_DEBIAN_MIRROR:-$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
  awk '$2 !~ /-/ && $1 ~ /\/debian\/?$/ {print $1; exit}')}
if [ -z "$mirror" ]; then
  echo "quickjs.sh: no Debian archive in this machine's apt sources (set VEMLO_DEBIAN_MIRROR)" >&2
  exit 1
fi
mirror=${mirror%/}

apt=$dest/apt
rm -rf "$apt"
mkdir -p "$apt"/lists/partial "$apt"/cache/archives/partial "$apt"/etc/apt.conf.d \
  "$apt"/etc/preferences.d "$apt"/etc/sources.list.d "$apt"/etc/trusted.gpg.d "$apt"/download
: >"$apt/status"
cat >"$apt/etc/sources.list" <<SOURCES
deb [signed-by=$keyring] $mirror sid main
deb [signed-by=$keyring] $mirror forky main
SOURCES
# Valid-Until is not enforced: some mirrors serve a frozen copy of the suite
# whose Release file has passed that date. Its signature is still checked.
cat >"$apt/apt.conf" <<CONF
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
Dir::Etc::SourceList "$apt/etc/sources.list";
Dir::Etc::SourceParts "$apt/etc/sources.list.d";
Dir::Etc::Parts "$apt/etc/apt.conf.d";
Dir::Etc::Preferences "$apt/etc/preferences";
Dir::Etc::PreferencesParts "$apt/etc/preferences.d";
Dir::Etc::Trusted "$apt/etc/trusted.gpg";
Dir::Etc::TrustedParts "$apt/etc/trusted.gpg.d";
Acquire::Check-Valid-Until "false";
Acquire::Languages "none";
APT::Sandbox::User "root";
CONF
export APT_CONFIG=$apt/apt.conf

log=$apt/log
if ! apt-get update -qq >"$log" 2>&1; then
  cat "$log" >&2
  echo "quickjs.sh: could not read Debian's sid/forky package lists" >&2
  exit 1
fi
# The newest version any of the suites serves.
version=$(apt-cache madison qjs-src 2>/dev/null | awk -F'|' '{gsub(/ /, "", $2); print $2}' | sort -V | tail -n 1)
if [ -z "$version" ]; then
  echo "quickjs.sh: package qjs-src not found in Debian sid or forky" >&2
  exit 1
fi
if ! (cd "$apt/download" && apt-get download -qq "qjs-src=$version" >"$log" 2>&1); then
  cat "$log" >&2
  echo "quickjs.sh: could not download qjs-src $version" >&2
  exit 1
fi
deb=$(ls "$apt"/download/qjs-src_*.deb)

stage=$dest/stage
rm -rf "$stage"
dpkg-deb -x "$deb" "$stage"
if [ ! -f "$stage/usr/src/quickjs-ng/quickjs.c" ] || [ ! -f "$stage/usr/share/doc/qjs-src/copyright" ]; then
  echo "quickjs.sh: qjs-src $version does not hold usr/src/quickjs-ng/quickjs.c and its copyright" >&2
  exit 1
fi
rm -rf "$dest/src"
mv "$stage/usr/src/quickjs-ng" "$dest/src"
cp "$stage/usr/share/doc/qjs-src/copyright" "$dest/copyright"
rm -rf "$stage" "$apt"
echo "qjs-src $version" >"$dest/VERSION"
