#!/usr/bin/env bash
# Sets up what is missing, builds, and then starts the form ("run") or runs the tests ("test").
#   ./build.sh run     the form, in the directory you call it from
#   ./build.sh test    the whole test suite
#   ./build.sh sanitize   the suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh lint    clang-format and clang-tidy over the sources
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libvterm-dev)

missing_packages() {
  local package
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      echo "$package"
  done
}

set_up() {
  local missing
  missing=$(missing_packages | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "build.sh: installing $missing" >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
  else
    echo "build.sh: these packages are missing; install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    exit 1
  fi
}

build() {
  cmake --preset "$1" -S "$here" >/dev/null
  cmake --build --preset "$1" -j "$(nproc)"
}

case "${1:-}" in
  run)
    set_up
    build default
    exec "$here/build/vorn"
    ;;
  test)
    set_up
    build default
    ctest --preset default -j "$(nproc)"
    ;;
  sanitize)
    set_up
    build sanitize
    ctest --preset sanitize -j "$(nproc)"
    ;;
  lint)
    packages+=(clang-format clang-tidy)
    set_up
    cmake --preset default -S "$here" >/dev/null
    cd "$here"
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
    tools/check-rooms
    run-clang-tidy -p build -quiet -j "$(nproc)" 'app/|kit/|platform/' >/tmp/vorn-tidy.log 2>&1 ||
      { cat /tmp/vorn-tidy.log; exit 1; }
    if grep -E 'warning:|error:' /tmp/vorn-tidy.log; then exit 1; fi
    ;;
  *)
    echo "usage: $0 run|test|sanitize|lint" >&2
    exit 2
    ;;
esac
