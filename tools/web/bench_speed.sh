#!/usr/bin/env bash
# Simulation speed of the web build's headless game under node beside the
# native one: game seconds per core-second (user + system time of the
# process, so node's compiler and GC threads count), for one script on one
# level, runs alternating native / web, with min / median / max. A run of
# the script `quit` alone gives each build's start-up, shown apart.
# --callgrind counts instructions instead (valgrind's callgrind, user space,
# every thread: node's compiler threads count), game seconds per
# 10^9 instructions: slow (a minute per web run) but the same from run to
# run within about 1% on a loaded machine, where core time is not.
#   tools/web/bench_speed.sh [--runs N] [--level N] [--web haulway-node.js] [--callgrind] SCRIPT
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=5 level=20 web="$top/build-web/game/haulway-node.js" callgrind=
while [[ $# -gt 1 ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --level) level=$2; shift 2 ;;
    --web) web=$2; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    *) break ;;
  esac
done
script=${1:?"usage: $0 [--runs N] [--level N] [--web FILE] [--callgrind] SCRIPT"}
if [[ -n $callgrind ]] && ! command -v valgrind >/dev/null; then
  echo "$0: --callgrind needs valgrind" >&2
  exit 1
fi
unit=core-s
[[ -n $callgrind ]] && unit=Ginstr
native="$top/build/app/haulway"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo quit >"$tmp/quit.txt"

one() {  # kind script -> "game_seconds cost" (core-seconds, or 10^9 instructions with --callgrind)
  local kind=$1 file=$2 out=$tmp/out time=$tmp/time
  rm -rf "$tmp/data"
  local cmd=("$native")
  [[ $kind == web ]] && cmd=(node "$web")
  local args=(--headless --level "$level" --script "$file" --data-dir "$tmp/data" --services none --seed 1)
  if [[ -n $callgrind ]]; then
    # The JIT's code is rewritten in place: --smc-check makes valgrind see it.
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --smc-check=all-non-file --log-file="$time" \
      "${cmd[@]}" "${args[@]}" >"$out" 2>/dev/null
  else
    /usr/bin/time -f '%U %S' -o "$time" "${cmd[@]}" "${args[@]}" >"$out" 2>/dev/null
  fi
  local game
  game=$(awk -F'\t' 'NF > 1 && $1 ~ /^[0-9.]+$/ {t = $1} END {print t + 0}' "$out")
  if [[ -n $callgrind ]]; then
    awk -v g="$game" '/Collected :/ {n = $NF} END {printf "%s %.4f\n", g, n / 1e9}' "$time"
  else
    awk -v g="$game" '{printf "%s %.3f\n", g, $1 + $2}' "$time"
  fi
}

stats() {  # numbers on stdin -> "min median max"
  sort -g | awk '{v[NR] = $1} END {printf "%.3f / %.3f / %.3f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR]}'
}

for kind in native web; do : >"$tmp/$kind.rate"; : >"$tmp/$kind.net"; : >"$tmp/$kind.start"; done
for ((i = 0; i < runs; ++i)); do
  for kind in native web; do
    read -r _ start < <(one "$kind" "$tmp/quit.txt")
    read -r game core < <(one "$kind" "$script")
    echo "$start" >>"$tmp/$kind.start"
    awk -v g="$game" -v c="$core" 'BEGIN {printf "%.3f\n", g / c}' >>"$tmp/$kind.rate"
    awk -v g="$game" -v c="$core" -v s="$start" 'BEGIN {printf "%.3f\n", g / (c - s > 0.001 ? c - s : 0.001)}' >>"$tmp/$kind.net"
  done
done
echo "level $level, $(basename "$script"), $runs runs each, game s per $unit (min / median / max):"
for kind in native web; do
  printf "  %-6s whole run %s   without start-up %s   start-up $unit %s\n" "$kind" \
    "$(stats <"$tmp/$kind.rate")" "$(stats <"$tmp/$kind.net")" "$(stats <"$tmp/$kind.start")"
done
paste "$tmp/web.rate" "$tmp/native.rate" | awk '{print $1 / $2}' >"$tmp/ratio"
paste "$tmp/web.net" "$tmp/native.net" | awk '{print $1 / $2}' >"$tmp/ratio.net"
echo "  web / native (pairwise): whole run $(stats <"$tmp/ratio")   without start-up $(stats <"$tmp/ratio.net")"
