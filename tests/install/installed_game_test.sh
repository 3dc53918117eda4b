#!/usr/bin/env bash
# The installed game plays from wherever its prefix lies: `cmake --install`
# into a temporary prefix, the prefix copied to another folder and the
# original removed, the source and build trees hidden behind empty folders
# (in a private mount namespace, where the system allows one), and then the
# copied game plays level 20 from its own file, with no fallback line, and
# opens its own window module when asked for a window (on a display that
# is not there, so it goes on headless).
#   installed_game_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"${CMAKE:-cmake}" --install "$build" --prefix "$tmp/prefix" >/dev/null
mkdir "$tmp/elsewhere"
cp -a "$tmp/prefix" "$tmp/elsewhere/haulway"
rm -rf "$tmp/prefix"
game=$tmp/elsewhere/haulway
module=$(cd "$game" && find . -path '*/haulway/haulway-window.so' | head -n 1)
[[ -n $module ]] || { echo "not installed: the window module (lib/haulway/haulway-window.so)"; exit 1; }
for part in bin/haulway bin/haulway-services share/haulway/levels/20.json share/haulway/font.atlas \
            share/haulway/sounds share/haulway/services/promo/catalogue.txt; do
  [[ -e $game/$part ]] || { echo "not installed: $part"; exit 1; }
done

printf 'autopilot 2\nquit\n' >"$tmp/drive.script"
# The sanitizer build reads its leak suppressions from the source tree: take a copy along.
if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]*) ]]; then
  cp "${BASH_REMATCH[1]}" "$tmp/leaks.supp"
  LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$tmp/leaks.supp}
fi
run=("$game/bin/haulway" --headless --level 20 --data-dir "$tmp/data" --script "$tmp/drive.script")
# A window asked for on a display nobody serves: the module loads, finds no display, and the demo runs headless.
window=(env DISPLAY=:65534 WAYLAND_DISPLAY= "$game/bin/haulway" --level 1 --data-dir "$tmp/data-window" --services none)
hidden() {
  if unshare --user --map-root-user --mount true 2>/dev/null; then
    # The build tree first: it may lie inside the source tree.
    unshare --user --map-root-user --mount sh -c \
      'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' sh "$build" "$source" "$@" 2>&1
  else
    "$@" 2>&1
  fi
}
unshare --user --map-root-user --mount true 2>/dev/null ||
  echo "note: no private mount namespace here; the source and build trees stay in reach"
output=$(hidden "${run[@]}")
echo "$output"
windowOutput=$(hidden "${window[@]}")
echo "$windowOutput"

fail() { echo "FAILED: $1"; exit 1; }
grep -q "autopilot level 20: driving 8 checkpoints, 3916 m of road" <<<"$output" || fail "level 20 did not play its own file"
grep -q "serving $game/share/haulway/services" <<<"$output" || fail "the services are not the installed ones"
! grep -q "built-in route" <<<"$output" || fail "a level fell back to the built-in route"
! grep -q "^\S*\s*\[content\]" <<<"$output" || fail "no content root was found"
! grep -qF "$source" <<<"$output" || fail "the source tree was reached"
grep -q "no window could be opened; running the headless demo" <<<"$windowOutput" || fail "the window attempt did not fall back"
grep -q "^\[desktop\] \(SDL\|display\|window\)" <<<"$windowOutput" || fail "the window module did not run"
! grep -q "haulway-window.so" <<<"$windowOutput" || fail "the window module was not found or not loaded"
! grep -qF "$source" <<<"$windowOutput" || fail "the window attempt reached the source tree"
echo "the installed copy plays level 20 from its own file and opens its own window module"
