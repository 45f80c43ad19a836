#!/usr/bin/env bash
# Puts cpp-httplib into .deps/cpp-httplib for both builds, from Debian's source
# package with Debian's patches applied, split by the library's own script into a
# header and one source file that the build compiles once, without TLS. Debian's
# binary package is a shared library built with TLS, which mingw cannot use and
# which costs the Linux program memory for TLS it never serves; the single header
# as it comes would be compiled again in every file that includes it.
# Needs only Debian's archive: a private apt list of source indexes, so the
# machine's own apt configuration is left as it is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest=$here/.deps/cpp-httplib
[[ -f $dest/httplib.h && -f $dest/httplib.cc ]] && exit 0

version=$(dpkg-query -W -f='${source:Version}' libcpp-httplib-dev 2>/dev/null || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The source indexes of the same archives the machine's apt already uses (its
# binary package lists name them), so a mirror set up here serves this too.
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
  sort -u | sed 's/^/deb-src /' >"$work/sources.list"
[[ -s $work/sources.list ]] || { echo "fetch-httplib: apt has no package lists; run apt-get update" >&2; exit 1; }
mkdir -p "$work/lists/partial"
apt=(apt-get -q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o Dir::State::Lists="$work/lists" -o APT::Sandbox::User=root)
"${apt[@]}" update >/dev/null
# The same version as the Linux build's package when there is one.
(cd "$work" && "${apt[@]}" source --download-only "cpp-httplib${version:+=$version}" >/dev/null)
# apt checked the files against the signed archive index; the uploader's own
# signature on the .dsc would need a keyring that is not installed.
(cd "$work" && dpkg-source --no-check -x ./*.dsc src >/dev/null)
python3 "$work/src/split.py" --out "$work/split" >/dev/null
mkdir -p "$dest"
cp "$work/split/httplib.h" "$work/split/httplib.cc" "$work/src/LICENSE" "$dest/"
echo "cpp-httplib: $dest/httplib.h and httplib.cc"
