#!/usr/bin/env bash
# Installs what building and testing Halyard needs on a Debian machine, and only
# what is missing, so `make demo`, `make test` and `make check` can call it every time.
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3
  libgtest-dev libcpp-httplib-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  clang libclang-rt-14-dev g++-mingw-w64-x86-64-posix googletest wine64 dpkg-dev xz-utils
  chromium iproute2 nodejs npm
  zbar-tools
)

# One dpkg-query for all: when nothing is missing this script costs a moment. It
# fails when any package was never known to dpkg, as on a fresh machine; what it
# printed for the others still counts.
installed=$({ dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true; } | awk '/install ok installed/ {print $1}')
missing=()
for p in "${packages[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done
# node and npm may come from outside Debian; don't fight a working install.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The HTTP server's header, from Debian's source package.
bash "$(dirname "$0")/fetch-httplib.sh"

# Page tests drive Debian's Chromium through playwright-core; the lock file pins it.
here=$(cd "$(dirname "$0")/.." && pwd)
if [[ -f $here/package-lock.json ]]; then
  stamp=$here/node_modules/.lock-stamp
  if [[ ! -f $stamp ]] || ! cmp -s "$here/package-lock.json" "$stamp"; then
    (cd "$here" && npm ci --no-audit --no-fund)
    cp "$here/package-lock.json" "$stamp"
  fi
fi
