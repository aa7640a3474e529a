#!/usr/bin/env bash
# Stuck soak: `vorna stuck` for several run seeds, each from one of a few start points spread over
# the valley, counting the holds (the head within 0.5 m for 3 s) and those that no input a player
# would try frees within 8 s. Fails when there is any such hold.
# usage: scripts/stuck-soak.sh [SEEDS=20] [SECONDS=600]
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-20}
seconds=${2:-600}
vorna=${VORNA:-build/native/core/vorna}
[[ -x $vorna ]] || { echo "stuck soak: build $vorna first" >&2; exit 2; }

starts=(0,78,3.1416 60,280,0 40,-280,3.1416 -120,-280,3.1416 280,60,1.5708 -280,120,-1.5708 150,280,0)
holds=0
for_good=0
for run in $(seq 1 "$seeds"); do
  at=${starts[$(( (run - 1) % ${#starts[@]} ))]}
  summary=$("$vorna" stuck --run "$(( run * 1000 ))" --seconds "$seconds" --start "$at")
  read -r held stuck < <(node -e '
    const s = JSON.parse(process.argv[1]);
    console.error(`seed ${process.argv[2]} from ${process.argv[3]}: ${s.runs} runs, ${s.holds.length} holds`);
    for (const h of s.holds)
      console.error(`  run ${h.run} held at t=${h.t.toFixed(1)} (${h.x.toFixed(2)}, ${h.y.toFixed(2)}, ${h.z.toFixed(2)}) heading ${h.heading.toFixed(3)}: ${h.freedBy ? "freed by " + h.freedBy : "NO INPUT FREES IT"}`);
    console.log(s.holds.length, s.heldForGood);
  ' "$summary" "$run" "$at")
  holds=$(( holds + held ))
  for_good=$(( for_good + stuck ))
done
echo "stuck soak: $seeds seeds x ${seconds} s, ${holds} holds, ${for_good} that no input frees"
(( for_good == 0 ))
