#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what is missing, builds, and then starts the form ("run") or runs the tests ("test").
#   ./build.sh run     the form, in the directory you call it from (arguments go to vorn)
#   ./build.sh test    the whole test suite
#   ./build.sh sanitize   the suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh lint    clang-format and clang-tidy over all the C++ in the tree
#   ./build.sh fuzz    each libFuzzer target for FUZZ_SECONDS (60) from its seed corpus
#   ./build.sh bench   the benchmark beside dialog (options go to form_bench), the first
#                      screen beside its byte limit, then the microbenchmarks
#   ./build.sh terminals   the form in real terminal emulators under Xvfb (docs/terminals.md)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
caller=$PWD
# The presets are read from the source tree, so every command works from any directory.
cd "$here"
# What the program and its package need (gettext for the translations, dpkg-dev and file for
# cpack -G DEB); the tests add theirs.
packages=(cmake g++ make pkg-config libncurses-dev gettext dpkg-dev file)
# The tests read the terminfo entries of xterm-direct, adm3a and the like (ncurses-term) and of
# kitty (kitty-terminfo), which a fresh Debian lacks, and make the spelling table again (python3).
test_packages=(libgtest-dev libvterm-dev libbenchmark-dev ncurses-term kitty-terminfo python3)
# The real terminals' suite: an X server, X key events and selections, screenshots, a font,
# mesa's software OpenGL, the terminals themselves and the Linux console's virtual machine, as
# the suite's table of terminals lists them.
terminal_packages=()
list_terminal_packages() {
  mapfile -t terminal_packages < <(python3 -B tests/emulators/emulator_table.py packages)
}

missing_packages() {
  local package
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      echo "$package"
  done
}

# The Russian locales, in each character set the tests read the program in (the commands that
# run the tests name them).
locales=()

missing_locales() {
  local charset installed
  installed=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]')
  for charset in "${locales[@]}"; do
    grep -qx "ru_ru.$(echo "${charset//-/}" | tr '[:upper:]' '[:lower:]')" <<<"$installed" ||
      echo "$charset"
  done
}

# The steps that make the locale ru_RU.$1 the way Debian keeps it: its line in /etc/locale.gen
# uncommented where the locales package lists it, added where it does not (IBM866), so that the
# next locale-gen, which every upgrade of the locales package runs, makes it again.
locale_steps() {
  local line="ru_RU.$1 $1"
  local pattern=${line//./\\.}
  echo "sed -i \"s/^# *$pattern\$/$line/\" /etc/locale.gen"
  echo "{ grep -qx \"$line\" /etc/locale.gen || echo \"$line\" >>/etc/locale.gen; }"
}

# Installs the missing packages and makes the missing locales as root; as another user prints
# the one line that does both, and stops.
set_up() {
  local missing charset line step
  local -a charsets steps=() locale_lines=()
  mapfile -t charsets < <(missing_locales)
  # locale-gen, the locale's source and the character sets come with Debian's locales.
  [ "${#charsets[@]}" -gt 0 ] && packages+=(locales)
  missing=$(missing_packages | tr '\n' ' ')
  missing=${missing% }
  [ -n "$missing" ] && steps+=("apt-get update" "apt-get install -y $missing")
  for charset in "${charsets[@]}"; do
    mapfile -t -O "${#locale_lines[@]}" locale_lines < <(locale_steps "$charset")
  done
  [ "${#locale_lines[@]}" -gt 0 ] && locale_lines+=(locale-gen)
  steps+=("${locale_lines[@]}")
  [ "${#steps[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    if [ -n "$missing" ]; then
      echo "build.sh: installing $missing" >&2
      DEBIAN_FRONTEND=noninteractive apt-get update -qq
      # shellcheck disable=SC2086
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
    fi
    if [ "${#charsets[@]}" -gt 0 ]; then
      echo "build.sh: making the locales ${charsets[*]/#/ru_RU.}" >&2
      for step in "${locale_lines[@]}"; do sh -c "$step" >/dev/null; done
    fi
  else
    line=${steps[0]}
    for step in "${steps[@]:1}"; do line+=" && $step"; done
    echo "build.sh: these packages or locales are missing; set them up with:" >&2
    echo "  sudo sh -c '$line'" >&2
    exit 1
  fi
}

# The build directory of preset $1: each configure preset has its own.
build_dir() {
  case $1 in
    default | build) echo build ;;
    *) echo "build-$1" ;;
  esac
}

# A build run with sudo leaves files a user can no longer write, and the next build fails deep
# inside make; say so first, and how to mend it.
check_owner() {
  local dir=$1 stranger
  [ "$(id -u)" -eq 0 ] || [ ! -e "$dir" ] && return 0
  stranger=$(find "$dir" ! -user "$(id -u)" -print -quit 2>/dev/null)
  [ -z "$stranger" ] && return 0
  echo "build.sh: $here/$dir holds files that are not yours (${stranger#"$dir"/} among them)," >&2
  echo "  left by a build run as another user, such as sudo ./build.sh; take it back with:" >&2
  echo "  sudo chown -R $(id -un): $here/$dir" >&2
  exit 1
}

# The presets' workflows do the work (configure, build, and test where the workflow has it);
# this script only sets up what they need.
workflow() {
  check_owner "$(build_dir "$1")"
  CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) CTEST_PARALLEL_LEVEL=$(nproc) cmake --workflow --preset "$1"
}

# In CI (CI set) a test that did not run fails, unless .ci/allowed-skips names it as a skip of
# the design: $1 the test preset, $2 its results. Elsewhere ctest's list of skips is enough.
check_skips() {
  [ -z "${CI:-}" ] || tools/check-skips "$@"
}

# Runs the fuzz target $1 for $2 seconds from its committed seeds; new inputs go to
# build-fuzz/corpus/, and the input of a crash to build-fuzz/findings/, which fails the run.
fuzz_one() {
  local target=$1 seconds=$2 name log executed
  local -a options corpora
  name=$(basename "$target" _fuzz)
  corpora=("$here/build-fuzz/corpus/$name")
  mkdir -p "${corpora[0]}"
  [ -d "tests/fuzz/corpus/$name" ] && corpora+=("$here/tests/fuzz/corpus/$name")
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$here/build-fuzz/findings/$name-")
  [ -f "tests/fuzz/$name.dict" ] && options+=(-dict="tests/fuzz/$name.dict")
  log=build-fuzz/findings/$name.log
  if ! "$target" "${options[@]}" "${corpora[@]}" >"$log" 2>&1; then
    # One write, so that the targets running beside it do not cut into it.
    printf '%s\nbuild.sh: %s found a fault; its input is in build-fuzz/findings/\n' \
      "$(tail -n 60 "$log")" "$name" >&2
    return 1
  fi
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "build.sh: $name ran ${executed:-?} inputs clean in ${seconds} s"
}

# Every fuzz target for $1 seconds, as many at a time as there are cores (each fuzzes on one), so
# that the whole takes the time of one where the cores are enough.
fuzz_all() {
  local seconds=$1 target running=0 failed=0
  mkdir -p build-fuzz/findings
  for target in build-fuzz/fuzz/*_fuzz; do
    if [ "$running" -ge "$(nproc)" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    fuzz_one "$target" "$seconds" &
    running=$((running + 1))
  done
  for ((; running > 0; running--)); do
    wait -n || failed=1
  done
  return "$failed"
}

case "${1:-}" in
  run)
    set_up
    workflow program
    cd "$caller"
    shift
    exec "$here/build-program/vorn" "$@"
    ;;
  test)
    packages+=("${test_packages[@]}")
    locales=(UTF-8 KOI8-R IBM866)
    set_up
    workflow default
    check_skips default build/ctest-results.xml
    ;;
  sanitize)
    packages+=("${test_packages[@]}")
    locales=(UTF-8 KOI8-R IBM866)
    set_up
    workflow sanitize
    check_skips sanitize build-sanitize/ctest-results.xml
    ;;
  lint)
    packages+=("${test_packages[@]}" clang-format clang-tidy clang)
    set_up
    # The tests, the benchmarks and the fuzz targets are tidied too, so their compile commands
    # must be there (the fuzz targets' are in the fuzz build, which only clang makes).
    check_owner build
    check_owner build-fuzz
    cmake --preset default >/dev/null
    cmake --preset fuzz >/dev/null
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
    tools/check-rooms
    tidy_log=$(mktemp "${TMPDIR:-/tmp}/vorn-tidy.XXXXXX")
    trap 'rm -f "$tidy_log"' EXIT
    # Every C++ file the builds compile: the program, the tests, the benchmarks, the fuzz targets.
    { run-clang-tidy -p build -quiet -j "$(nproc)" &&
      run-clang-tidy -p build-fuzz -quiet -j "$(nproc)" 'tests/fuzz/'; } >"$tidy_log" 2>&1 ||
      { cat "$tidy_log"; exit 1; }
    if grep -E 'warning:|error:' "$tidy_log"; then exit 1; fi
    ;;
  fuzz)
    packages+=(clang libclang-rt-14-dev)
    set_up
    workflow fuzz
    fuzz_all "${FUZZ_SECONDS:-60}"
    ;;
  bench)
    packages+=("${test_packages[@]}" dialog)
    set_up
    workflow build
    shift
    build/bench/form_bench --vs dialog "$@"
    build/bench/screen_limit
    build/bench/form_microbench
    ;;
  terminals)
    # python3 first: the table that lists the rest is a script.
    packages+=("${test_packages[@]}" python3)
    # Eterm shows no UTF-8: it runs the form in a KOI8-R locale.
    locales=(KOI8-R)
    set_up
    list_terminal_packages
    packages+=("${terminal_packages[@]}")
    set_up
    workflow build
    # Each X terminal on its display (:50 to :60), the console on none; four at a time keep the
    # machine responsive.
    ctest --preset terminals -j "${TERMINAL_JOBS:-4}"
    check_skips terminals build/terminals-results.xml
    ;;
  -h | --help | help)
    sed -n '3,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$here/build.sh"
    ;;
  *)
    echo "usage: $0 run|test|sanitize|lint|fuzz|bench|terminals (--help says more)" >&2
    exit 2
    ;;
esac
