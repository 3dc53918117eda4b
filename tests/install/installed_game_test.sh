#!/usr/bin/env bash
# The installed game plays from wherever its prefix lies: `cmake --install`
# into a temporary prefix, the prefix copied to another folder and the
# original removed, the source and build trees hidden behind empty folders
# (in a private mount namespace, where the system allows one), and then the
# copied game plays level 20 from its own file, with no fallback line.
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
if unshare --user --map-root-user --mount true 2>/dev/null; then
  # The build tree first: it may lie inside the source tree.
  output=$(unshare --user --map-root-user --mount sh -c \
    'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' sh "$build" "$source" "${run[@]}" 2>&1)
else
  echo "note: no private mount namespace here; the source and build trees stay in reach"
  output=$("${run[@]}" 2>&1)
fi
echo "$output"

fail() { echo "FAILED: $1"; exit 1; }
grep -q "autopilot level 20: driving 8 checkpoints, 3916 m of road" <<<"$output" || fail "level 20 did not play its own file"
grep -q "serving $game/share/haulway/services" <<<"$output" || fail "the services are not the installed ones"
! grep -q "built-in route" <<<"$output" || fail "a level fell back to the built-in route"
! grep -q "^\S*\s*\[content\]" <<<"$output" || fail "no content root was found"
! grep -qF "$source" <<<"$output" || fail "the source tree was reached"
echo "the installed copy plays level 20 from its own file"
