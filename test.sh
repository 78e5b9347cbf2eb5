#!/usr/bin/env bash
# Installs what is missing (the test tools too), builds everything into build/, and runs every test headless.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/deps.sh" --tests
"$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
# The tests get a temporary folder of their own, which they must leave empty; whatever a run that failed
# or was stopped leaves in it goes with it.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/varnox-run-XXXXXX")
chmod 0711 "$run_tmp" # as /tmp: the shared-folder tests' workers run as other users
trap 'find "$run_tmp" -xdev -type d -exec chmod u+rwx {} + 2>/dev/null; rm -rf --one-file-system "$run_tmp"' EXIT
export TMPDIR="$run_tmp"
cd "$here/build"
# Every test program notes each of its cases here: passed, failed or skipped, and why it was skipped.
mkdir -p Testing
cases="$here/build/Testing/test-cases.txt"
: >"$cases"
export VARNOX_TEST_CASES="$cases"
# A failing test does not stop the run: the fuzzers run too, and the run fails at the end.
failed=()
ctest --output-on-failure -j "$(nproc)" || failed+=("the tests")
# The file readers under libFuzzer, when clang is here: each over its corpus, then a fixed search.
fuzz_start=$SECONDS
"$here/scripts/fuzz.sh" || failed+=("the fuzzers")
echo "fuzz: $((SECONDS - fuzz_start)) s"
# The skips this kind of run has, each for its reason; any other fails the run. Always: the child entry
# points (their own tests run them) and the desktop case that needs a window manager (it runs again under
# openbox). As root: what file permissions cannot show to root. As a normal user: what needs root to act
# as other users. Where this user may not open /dev/fuse (no FUSE for them): the shared-folder cases. Where
# the machine has a print queue: the cases that check the PDF written without one.
expected() {
  case "$1" in
    "only run as the child of "* | "needs a window manager") true ;;
    "file permissions do not bind root") [ "$(id -u)" -eq 0 ] ;;
    "needs root to act as "*) [ "$(id -u)" -ne 0 ] ;;
    "bindfs or FUSE is "*) ! [ -r /dev/fuse ] || ! [ -w /dev/fuse ] ;;
    *"print queue"* | *"prints to a queue"*) command -v lpstat >/dev/null && [ -n "$(lpstat -e 2>/dev/null)" ] ;;
    *) false ;;
  esac
}
unexpected=0
echo "Test cases: $(grep -c '^passed ' "$cases") passed, $(grep -c '^skipped ' "$cases") skipped," \
  "$(grep -c '^failed ' "$cases") failed"
while read -r _ program rest; do
  name=${rest%%: *}
  reason=${rest#"$name"}
  reason=${reason#: }
  if expected "$reason"; then
    echo "  skipped: $name ($program): $reason"
  else
    echo "  skipped, not expected on this run: $name ($program): ${reason:-no reason given}"
    unexpected=$((unexpected + 1))
  fi
done < <(grep '^skipped ' "$cases" | sort -k2)
[ "$unexpected" -eq 0 ] || failed+=("$unexpected skips not expected here")
left=$(find "$run_tmp" -mindepth 1 -maxdepth 1)
if [ -n "$left" ]; then
  echo "The tests left these in the temporary folder:" >&2
  echo "$left" >&2
  failed+=("the temporary folder")
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
