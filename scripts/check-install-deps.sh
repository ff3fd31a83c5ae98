#!/usr/bin/env bash
# check-install-deps.sh [BUILD_DIR] [--deps INSTALL_DEPS_SCRIPT]
# Proves that scripts/install-deps.sh brings everything a configured build loads:
# every CMake package configuration it found (Qt6*Config.cmake and the like) and
# every library or tool CMake found must belong to a Debian package that the
# script installs, directly or through package dependencies (recommends are not
# installed, so they do not count). A package that only happens to be on this
# machine would otherwise be missing on a fresh one. Exit 0 when all is covered,
# 1 when a package is missing (listed), 2 when the check cannot be made.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
deps="$root/scripts/install-deps.sh"
while [ $# -gt 0 ]; do
  case "$1" in
    --deps) deps=${2:?--deps needs a file}; shift 2 ;;
    --deps=*) deps=${1#--deps=}; shift ;;
    *) build=$1; shift ;;
  esac
done
cache="$build/CMakeCache.txt"
say() { echo "check-install-deps: $*"; }
[ -f "$cache" ] || { say "no $cache (configure first)"; exit 2; }
[ -f "$deps" ] || { say "no $deps"; exit 2; }
command -v dpkg >/dev/null && command -v apt-cache >/dev/null || { say "needs dpkg and apt-cache"; exit 2; }

# The packages=( ... ) list of the install script, comments dropped.
list=$(sed -n '/^packages=(/,/^)/p' "$deps" | sed -e '1s/^packages=(//' -e 's/#.*//' -e 's/)$//' | tr -s ' \t\n' '\n' | grep -v '^$')
[ -n "$list" ] || { say "no packages=( ... ) list in $deps"; exit 2; }

# Everything those packages pull in on a fresh machine.
# shellcheck disable=SC2086
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
            --no-replaces --no-enhances $list 2>/dev/null | grep -v '^ ' | sed 's/:[a-z0-9]*$//' | sort -u)
if ! grep -qx "$(echo "$list" | head -n1)" <<<"$closure"; then
  say "apt-cache does not know the listed packages: the package lists are missing (run 'apt-get update' once; make deps does)"
  exit 2
fi

# What the build loaded: the config file of every package CMake found, and every
# file it found (libraries, tools). OpenGL and Vulkan are looked for by optional
# searches whose misses do not stop the configuration, so they are left out.
files=()
while IFS= read -r line; do
  var=${line%%:*}
  dir=${line#*=}
  for f in "$dir/${var%_DIR}Config.cmake" "$dir/$(echo "${var%_DIR}" | tr 'A-Z' 'a-z')-config.cmake"; do
    [ -f "$f" ] && files+=("$f")
  done
done < <(grep -E '^[A-Za-z0-9_]+_DIR:PATH=/' "$cache")
while IFS= read -r line; do
  files+=("${line#*=}")
done < <(grep -E ':FILEPATH=/' "$cache" | grep -vE '^(OPENGL|Vulkan)_')

missing=()
checked=0
for f in "${files[@]}"; do
  [ -e "$f" ] || continue
  # Alternatives and other links belong to no package; their target does.
  owners=$(dpkg -S "$f" 2>/dev/null || dpkg -S "$(readlink -f "$f")" 2>/dev/null) || continue
  owners=${owners%%: /*}
  checked=$((checked + 1))
  covered=no
  IFS=',' read -ra names <<<"$owners"
  for n in "${names[@]}"; do
    n=$(echo "$n" | tr -d ' ' | sed 's/:[a-z0-9]*$//')
    grep -qx "$n" <<<"$closure" && covered=yes
  done
  [ $covered = yes ] || missing+=("$(echo "$owners" | sed 's/:[a-z0-9]*//g') (owns $f)")
done
[ $checked -gt 0 ] || { say "found nothing in $cache to check"; exit 2; }
if [ ${#missing[@]} -eq 0 ]; then
  say "install-deps.sh brings every package the build loads ($checked files)"
  exit 0
fi
say "$(basename "$deps") misses packages that the build loads (a fresh machine cannot build):"
printf '  %s\n' "${missing[@]}" | sort -u
exit 1
