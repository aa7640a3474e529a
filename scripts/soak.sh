#!/usr/bin/env bash
# Autopilot soak: `vorna run` for several run seeds, each from one of a few start points spread over
# the valley, checking that every run finishes with finite state, and printing each run's summary
# and peak memory.
# usage: scripts/soak.sh [SEEDS=20] [SECONDS=600]
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-20}
seconds=${2:-600}
vorna=build/native/core/vorna
[[ -x $vorna ]] || { echo "soak: build $vorna first" >&2; exit 2; }

starts=(0,78,3.1416 60,280,0 40,-280,3.1416 -120,-280,3.1416 280,60,1.5708 -280,120,-1.5708 150,280,0)
worst=0
for run in $(seq 1 "$seeds"); do
  at=${starts[$(( (run - 1) % ${#starts[@]} ))]}
  summary=$("$vorna" run --run "$run" --seconds "$seconds" --start "$at" 2>&1) || {
    echo "soak: run $run failed: $summary" >&2
    exit 1
  }
  node -e '
    const s = JSON.parse(process.argv[1]);
    const bad = Object.entries(s).filter(([, v]) => v === null || (typeof v === "number" && !Number.isFinite(v)));
    if (!s.finite || bad.length) { console.error("soak: not finite:", JSON.stringify(s)); process.exit(1); }
    console.log(`run ${s.run} from ${process.argv[2]}: ${s.state} t=${s.time.toFixed(1)} score=${s.score} len=${s.len} mined=${s.mined} cuts=${s.cuts} coins=${s.coins} rss=${s.peakRssKiB} KiB`);
  ' "$summary" "$at"
  rss=$(node -p 'JSON.parse(process.argv[1]).peakRssKiB' "$summary")
  (( rss > worst )) && worst=$rss
done
echo "soak: $seeds runs of ${seconds} s, peak RSS ${worst} KiB"
