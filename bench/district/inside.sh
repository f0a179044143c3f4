#!/usr/bin/env bash
# One district run, inside scripts/netns-run (called by bench/district/run): the simulator
# processes, then the real manager with its probe, for a fixed time; then everything stops.
# Arguments: BUILD_DIR OUT_DIR UNITS PROCESSES SECONDS
set -euo pipefail
build="$1" out="$2" units="$3" procs="$4" seconds="$5"
here="$(cd "$(dirname "$0")" && pwd)"
# ORVIX_BENCH_NICE: the priority of the manager and the simulators (a negative value keeps
# them ahead of other work on a shared machine).
run_nice=(nice -n "${ORVIX_BENCH_NICE:-0}")

sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

for ((p = 0; p < procs; p++)); do
  "${run_nice[@]}" "$build/tools/unitsim/orvix-unitsim" --fleet "$out/fleet-$p.json" --control-port 0 \
    > "$out/sim-$p.log" 2>&1 &
  sims+=("$!")
done
for ((p = 0; p < procs; p++)); do
  for ((i = 0; i < 600; i++)); do
    grep -q 'ready' "$out/sim-$p.log" 2>/dev/null && break
    sleep 0.2
  done
  grep 'ready' "$out/sim-$p.log" || { echo "simulator $p did not start" >&2; cat "$out/sim-$p.log" >&2; exit 1; }
done

home="$out/home"
rm -rf "$home"
mkdir -p "$home/Documents/DurezIzedavi"
cp "$out/durezizedavi.vov" "$home/Documents/durezizedavi.vov"
printf '[BOOT]\nfirst=1\n' > "$home/Documents/DurezIzedavi/Orvix.ini"

export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
export ORVIX_PROBE="$out/probe.txt"
export ORVIX_BOXWATCH_PASSWORD=tavik ORVIX_BOXWATCH_ANSWER=Yes

python3 -c 'import time; print(int(time.time()*1000))' > "$out/launch.txt"
echo "${ORVIX_BENCH_NICE:-0}" > "$out/nice.txt"
LD_PRELOAD="$build/tests/shell_main/libshell_boxwatch.so" \
  "${run_nice[@]}" "$build/src/app/orvix-manager" 2> "$out/manager.log" &
manager=$!
python3 "$here/sampler.py" "$out/samples.txt" "$manager" "${sims[@]}" &
sampler=$!

# ORVIX_BENCH_PERF=S: a CPU profile of the manager for S seconds, from a minute in.
if [ -n "${ORVIX_BENCH_PERF:-}" ]; then
  (sleep 60 && perf record -F 49 --call-graph dwarf,16384 -p "$manager" -o "$out/perf.data" -- sleep "$ORVIX_BENCH_PERF" \
     > "$out/perf.log" 2>&1) &
fi
sleep "$seconds"
python3 -c 'import time; print(int(time.time()*1000))' > "$out/stop.txt"
kill -TERM "$manager" 2>/dev/null || true
for ((i = 0; i < 150; i++)); do
  kill -0 "$manager" 2>/dev/null || break
  sleep 0.2
done
kill -KILL "$manager" 2>/dev/null || true
wait "$manager" 2>/dev/null || true
kill "$sampler" 2>/dev/null || true
stat -c %s "$out/manager.log" > "$out/manager-log-bytes.txt"
# The debug log of a large fleet runs to hundreds of megabytes: keep its head only (all of it
# with ORVIX_BENCH_KEEP_LOG=1).
head -c 2000000 "$out/manager.log" > "$out/manager-head.log"
[ -n "${ORVIX_BENCH_KEEP_LOG:-}" ] || rm -f "$out/manager.log"
