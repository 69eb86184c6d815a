#!/usr/bin/env bash
# Prints the instructions of one hub tick and of one spoke tick of the star
# protocol among eight machines over the in-process network, without loss
# and with 10 % loss, counted by callgrind over the measured ticks of
# bench_star_tick_run (after the pregame and a warm-up) in a release build:
#   bench/instructions_per_star_tick.sh [BUILD-DIRECTORY]    (default build-rel)
# A hub tick is the hub's task and the datagrams it handles in a period of
# 33 ms; a spoke tick the same of one spoke.  Their shares are taken from
# callgrind's call graph: what is spent inside StarHub's entry points, less
# the local spoke's calls made from them, is the hub's; the spokes' entry
# points, less the hub's calls made from them, are the spokes'.  The rest of
# the whole (the simulated network, its clock and the hosts) is shown apart.
# Needs valgrind (the Debian package of that name). The build directory is
# configured as a release build when missing.
# Each pair of figures is followed by the ARM count of the whole network
# (hub, spokes and the simulated network) per hub tick when the handheld's
# device build of the benchmarks can be had (CORVANE_ARM_BENCH_BUILD,
# default build-device-bench, configured when missing; bench/arm_bench.sh):
# the difference of a run measuring N+1 ticks and one measuring 1.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-rel}
warm_up=30
measured=300

# shellcheck source=bench/release_bench.sh
. bench/release_bench.sh
count_script_start "$build" 4 bench_star_tick_run

# Prints "TOTAL HUB SPOKES" from a callgrind output file written without
# compressed names or positions.  The hub's code is StarHub's members and
# those of its state, the spokes' StarSpoke's (a release build has no file
# names to tell them by).
shares() {
  python3 - "$1" <<'PY'
import sys

total = 0
# Inclusive cost of the calls from caller to callee.
edges = {}
fn = cfn = None
pending_call = False
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    line = line.rstrip("\n")
    if pending_call:
        pending_call = False
        parts = line.split()
        if len(parts) >= 2:
            edges[(fn, cfn)] = edges.get((fn, cfn), 0) + int(parts[1])
        continue
    if line.startswith("fn="):
        fn = line[3:]
    elif line.startswith("cfn="):
        cfn = line[4:]
    elif line.startswith("calls="):
        pending_call = True
    elif line.startswith("summary:") or line.startswith("totals:"):
        total = int(line.split()[1])

HUB_ENTRIES = ("StarHub::hub_tick(", "StarHub::hub_received_packet(")
SPOKE_ENTRIES = ("StarSpoke::spoke_tick(", "StarSpoke::spoke_received_packet(", "StarSpoke::spoke_net_time(")
def hub_code(name):
    return name is not None and name.startswith("StarHub::")
def spoke_code(name):
    return name is not None and name.startswith("StarSpoke::")

# What is spent inside one side's entry points, entered from anywhere but
# that side itself, less the other side's entry points entered from it.
hub = spoke = 0
for (caller, callee), cost in edges.items():
    if callee.startswith(HUB_ENTRIES):
        if not hub_code(caller):
            hub += cost
        if spoke_code(caller):
            spoke -= cost
    elif callee.startswith(SPOKE_ENTRIES):
        if not spoke_code(caller):
            spoke += cost
        if hub_code(caller):
            hub -= cost
print(total, hub, spoke)
PY
}

count() {
  local loss=$1 total hub spoke hub_ticks spoke_ticks
  run=$((run + 1))
  callgrind_run "$out" "$run" '*run_measured_ticks*' --compress-strings=no --compress-pos=no -- \
    "$build/bench/bench_star_tick_run" "$warm_up" "$measured" "$loss"
  read -r total hub spoke < <(shares "$out/callgrind.$run")
  hub_ticks=$(sed -n 's/^hub ticks \([0-9]*\), .*/\1/p' "$out/run.$run")
  spoke_ticks=$(sed -n 's/.*spoke ticks \([0-9]*\),.*/\1/p' "$out/run.$run")
  echo "$(head -n 1 "$out/run.$run"): $((hub / hub_ticks)) instructions per hub tick," \
    "$((spoke / spoke_ticks)) per spoke tick ($spoke_ticks spoke ticks);" \
    "the whole network $((total / hub_ticks)) per hub tick;" \
    "$(sed -n 's/.*\(heap allocations [0-9]*\)/\1/p' "$out/run.$run")"
  if [ -n "$arm_build" ]; then
    local work
    work=$(arm_difference "$measured" bench_star_tick_run "$warm_up" @ "$loss")
    echo "  ARM: the whole network $((work / measured)) instructions per hub tick"
  fi
}
count 0
count 10
