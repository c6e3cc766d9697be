#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, then configures and builds.
# Usage: scripts/setup.sh [--main] [--log FILE] BUILD_DIR [cmake options...]
#   --main      only what the library and its tools need (no test framework, benchmark library
#               or second compiler)
#   --log FILE  the package installation and build output go to FILE, shown only on failure
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# What building the library and its tools needs.
packages=(build-essential cmake pkg-config g++
  libxml2-dev libxslt1-dev zlib1g-dev libssl-dev
  libcurl4-openssl-dev libxmlsec1-dev libxmlsec1-openssl libzip-dev libsqlite3-dev
  libcpp-httplib-dev libp11-dev libgtk-4-dev libwebkitgtk-6.0-dev)
# What the tests, benchmarks and the sanitizer and fuzz builds add.
test_packages=(clang libclang-rt-14-dev libxml2-utils
  libgtest-dev libgmock-dev libbenchmark-dev curl xsltproc softhsm2 xmlsec1
  xvfb xauth fonts-liberation)

main_only=0
log=
while (($#)); do
  case $1 in
    --main) main_only=1; shift ;;
    --log) log=$2; shift 2 ;;
    *) break ;;
  esac
done
((main_only)) || packages+=("${test_packages[@]}")

if [ -n "$log" ]; then
  mkdir -p "$(dirname "$log")"
  : >"$log"
  exec 3>&2 >>"$log" 2>&1
  trap 'status=$?; if ((status)); then cat "$log" >&3; echo "setup.sh: failed, log in $log" >&3; fi' EXIT
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  else
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

build=$1; shift
cmake -S "$here" -B "$build" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
