#!/usr/bin/env bash
# The play checks over a range of seeds: random play of each level (the
# sample island, the generated islands of 25 and 100 characters, the
# island of every kind, IslandKinds<characters>, and the tutorial) under
# the sanitizer build, and the continuation check at each branch point (the
# save loaded in a new process plays on as the saved game did). Prints a
# line per run and a table; exits 1 when any run found a fault. Every run
# evaluates the invariants of the game's state each frame (Invariants.h):
# the table counts the breaches, each printed with its frame, entity and
# the command that replays it.
#
#   playcheck.sh --build DIR --source DIR [--seeds A-B] [--frames N]
#                [--branches F1,F2] [--branch-frames K] [--levels "Island Island25 Island100"]
#                [--timeout SECONDS] [--work DIR] [--aimed 0|1] [--scene-branches N]
#                [--jobs N]
#
# Branch points default to a third and two thirds of the frames; K to a
# quarter of them (at most 400). --aimed 1 lets the random player draw its
# aimed moves (see RandomPlayer.h), and with them --scene-branches N opens
# up to N more branches, each at the first frame of a scene the player noted
# under way (a trap attacking, a torture, a prisoner brought in, an object
# in use), in a second play of the same moves. Every finding is printed with the command
# that replays it. --jobs N plays N seeds at once, each in a folder of its own
# under the work folder (seed<N>, with its own copy of the data: a run writes
# its saves and settings there), and sums their tables.
set -u
build=""; source=""; seeds="1-2"; frames=1000; branches=""; branch_frames=""
levels="Island Island25 Island100"; limit=600; work=""; aimed=0; scene_branches=0; jobs=1
while [ $# -gt 1 ]; do
  case "$1" in
    --build) build=$2 ;; --source) source=$2 ;; --seeds) seeds=$2 ;; --frames) frames=$2 ;;
    --branches) branches=$2 ;; --branch-frames) branch_frames=$2 ;; --levels) levels=$2 ;;
    --timeout) limit=$2 ;; --work) work=$2 ;; --aimed) aimed=$2 ;;
    --scene-branches) scene_branches=$2 ;; --jobs) jobs=$2 ;;
    *) echo "playcheck: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ -n "$build" ] && [ -n "$source" ] || { echo "playcheck: --build and --source are needed" >&2; exit 2; }
build=$(cd "$build" && pwd); source=$(cd "$source" && pwd)
tool=$build/tools/PlayCheck/PlayCheck
gen=$build/tools/IslandGen/IslandGen
[ -x "$tool" ] && [ -x "$gen" ] || { echo "playcheck: build PlayCheck and IslandGen in $build first" >&2; exit 2; }
first=${seeds%-*}; last=${seeds#*-}
[ -n "$branches" ] || branches="$((frames / 3)),$((2 * frames / 3))"
# "none": random play alone, with no continuation branches.
branch_args=(--branch "$branches")
[ "$branches" = none ] && { branches=""; branch_args=(); }
if [ -z "$branch_frames" ]; then branch_frames=$((frames / 4)); [ "$branch_frames" -gt 400 ] && branch_frames=400; fi
keep=1
[ -n "$work" ] || { work=$(mktemp -d "${TMPDIR:-/tmp}/playcheck.XXXXXX"); keep=0; }
mkdir -p "$work"; work=$(cd "$work" && pwd)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=0:exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

# A copy of the sample data with the generated islands.
data=$work/data
if [ ! -d "$data" ]; then
  mkdir -p "$data"
  for entry in "$source"/data/*; do
    case $(basename "$entry") in temp|AudioResource) ;; *) cp -r "$entry" "$data/" ;; esac
  done
  mkdir -p "$data/temp"
fi
for level in $levels; do
  case $level in
    Island[0-9]*|IslandKinds[0-9]*)
      n=${level##*[a-zA-Z]}; kinds=""
      case $level in IslandKinds*) kinds=--kinds ;; esac
      if [ ! -f "$data/dynamicresources/Layouts/$level.lay" ]; then
        timeout "$limit" "$gen" "$data" "$n" 1 $kinds > "$work/gen$level.log" 2>&1 \
          || { echo "playcheck: the island $level was not generated (see $work/gen$level.log)"; exit 1; }
      fi ;;
  esac
done

# Seeds at once: this script again for each seed, in parallel, on a copy of
# the data made above (the islands generated once), then the sum of their
# tables and their findings in seed order.
if [ "$jobs" -gt 1 ] && [ "$first" -lt "$last" ]; then
  for seed in $(seq "$first" "$last"); do
    rm -rf "$work/seed$seed"; mkdir -p "$work/seed$seed"; cp -r "$data" "$work/seed$seed/data"
  done
  export build source frames branches branch_frames levels limit work aimed scene_branches
  seq "$first" "$last" | xargs -P "$jobs" -I{} sh -c 'bash "$0" --build "$build" --source "$source" --seeds {}-{} \
    --frames "$frames" --branches "${branches:-none}" --branch-frames "$branch_frames" --levels "$levels" \
    --timeout "$limit" --work "$work/seed{}" --aimed "$aimed" --scene-branches "$scene_branches" \
    > "$work/seed{}.out" 2>&1; echo "seed {} done"' "$0" >&2
  totals=(0 0 0 0 0 0 0 0 0)
  for seed in $(seq "$first" "$last"); do
    out=$work/seed$seed.out
    grep '^seed ' "$out"
    row=$(awk 'found { print; exit } $1 == "seeds" && $2 == "runs" { found = 1 }' "$out")
    [ -n "$row" ] || { echo "seed $seed: no table (see $out)"; row="x 0 0 0 0 0 0 0 1 0"; }
    read -r -a fields <<< "$row"
    for i in 0 1 2 3 4 5 6 7 8; do totals[i]=$((totals[i] + fields[i + 1])); done
  done
  echo
  printf '%-10s %-12s %-10s %-10s %-8s %-6s %-7s %-12s %-7s %-10s\n' seeds runs frames sanitizer crashes hangs faults \
    divergences errors invariants
  printf '%-10s %-12s %-10s %-10s %-8s %-6s %-7s %-12s %-7s %-10s\n' "$seeds" "${totals[@]}"
  noted=$(for seed in $(seq "$first" "$last"); do sed -n '/^Notes:$/,/^$/{/^note: /p}' "$work/seed$seed.out"; done)
  [ -z "$noted" ] || { echo; echo "Notes:"; printf '%s\n' "$noted"; }
  found=0
  for seed in $(seq "$first" "$last"); do
    if grep -q '^Findings (files in' "$work/seed$seed.out"; then
      found=1; echo; sed -n '/^Findings (files in/,$p' "$work/seed$seed.out"
    fi
  done
  [ $((totals[2] + totals[3] + totals[4] + totals[5] + totals[6] + totals[7] + totals[8])) -eq 0 ] && [ "$found" = 0 ] || exit 1
  [ "$keep" = 1 ] || rm -rf "$work"
  exit 0
fi

runs=0; played=0; sanitizer=0; crashes=0; hangs=0; faults=0; divergences=0; errors=0; invariants=0
findings=""; notes=""
# Sorts out how a run ended: sets $outcome to ok, sanitizer, crash, hang,
# fault or error.
classify() { # <exit code> <log>
  local code=$1 log=$2
  if grep -q "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:" "$log"; then outcome=sanitizer
  elif [ "$code" -eq 124 ]; then outcome=hang
  elif [ "$code" -ge 128 ] || [ "$code" -eq 86 ]; then outcome=crash
  elif [ "$code" -eq 3 ]; then outcome=fault
  elif [ "$code" -eq 5 ]; then outcome=ok
  elif [ "$code" -ne 0 ]; then outcome=error
  else outcome=ok; fi
}
count() { # <outcome> <what> <replay>
  case $1 in
    sanitizer) sanitizer=$((sanitizer + 1)) ;; crash) crashes=$((crashes + 1)) ;; hang) hangs=$((hangs + 1)) ;;
    fault) faults=$((faults + 1)) ;; error) errors=$((errors + 1)) ;; *) return ;;
  esac
  findings="$findings$1: $2
    replay: $3
"
}
breaches() { # <log> <replay>: the invariants the run broke, each a finding
  local line n
  n=$(grep -c '^invariant: ' "$1")
  [ "$n" -gt 0 ] || return 0
  invariants=$((invariants + n))
  while IFS= read -r line; do
    findings="$findings$line
    replay: $2
"
  done < <(grep '^invariant: ' "$1")
}
# A branch point a run could not reach for a cause that is no fault (its
# avatar dead, which the game never saves; a replay's moves gone before the
# hold began) is noted, apart from the findings.
note() { # <log> <what>
  local line
  while IFS= read -r line; do
    notes="${notes}note: $2: ${line#note: }
"
  done < <(grep '^note: ' "$1")
}
summary() { # <log>: the sanitizer's first report line and the frame of the last move
  local report
  report=$(grep -m1 "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:\|^fault:\|^error:" "$1")
  echo "${report:-no report} (last $(grep '^move ' "$1" | tail -1))"
}

# The second branches of a play run: each branch's save loaded in a new
# process, its moves replayed and its digest compared with the first's.
load_branches() { # <prefix> <frames, comma-separated> <label> <save name's tag>
  local prefix=$1 at branch=0 blog save breplay difference
  for at in ${2//,/ }; do
    [ -f "$prefix.$branch.moves" ] || { branch=$((branch + 1)); continue; }
    blog=$prefix.$branch.load.log
    save="PlayCheck_${level}_${seed}_$4$branch"
    breplay="$tool load $data $save --seed $seed --frames $branch_frames --moves $prefix.$branch.moves --out $prefix.$branch.digestB"
    timeout "$limit" "$tool" load "$data" "$save" --seed "$seed" --frames "$branch_frames" \
      --moves "$prefix.$branch.moves" --out "$prefix.$branch.digestB" > "$blog" 2>&1
    classify $? "$blog"
    count "$outcome" "seed $seed $level, $3 $branch (frame $at) loaded: $(summary "$blog")" "$breplay"
    note "$blog" "seed $seed $level, $3 $branch (frame $at) loaded"
    breaches "$blog" "$breplay"
    if [ "$outcome" = ok ] || [ "$outcome" = fault ]; then
      difference=$("$tool" compare "$prefix.$branch.digestA" "$prefix.$branch.digestB")
      if [ $? -eq 4 ]; then
        divergences=$((divergences + 1))
        echo "seed $seed $level $3 $branch: $difference"
        findings="${findings}divergence: seed $seed $level, $3 at frame $at: ${difference#divergence: }
    replay: $breplay; then $tool compare $prefix.$branch.digestA $prefix.$branch.digestB
"
      fi
    fi
    branch=$((branch + 1))
  done
}

for seed in $(seq "$first" "$last"); do
  for level in $levels; do
    runs=$((runs + 1))
    prefix=$work/$level.$seed
    log=$prefix.play.log
    replay="cd $work && $tool play $data $level --seed $seed --frames $frames ${branch_args[*]} --branch-frames $branch_frames --aimed $aimed --out $prefix"
    timeout "$limit" "$tool" play "$data" "$level" --seed "$seed" --frames "$frames" "${branch_args[@]}" \
      --branch-frames "$branch_frames" --aimed "$aimed" --out "$prefix" --moves-out "$prefix.moves" > "$log" 2>&1
    classify $? "$log"
    n=$(sed -n 's/^played \([0-9]*\) frames$/\1/p' "$log" | tail -1); played=$((played + ${n:-0}))
    echo "seed $seed $level: $outcome, ${n:-0} frames, $(grep -c "^invariant: " "$log") invariants broken ($log)"
    # Its moves replay only with the same branch points: opening a branch
    # seeds the game's generators again and restarts its unsaved rounds.
    count "$outcome" "seed $seed $level, random play: $(summary "$log")" \
      "$replay  (or $replay --replay $prefix.moves)"
    breaches "$log" "$replay  (or $replay --replay $prefix.moves)"
    note "$log" "seed $seed $level, random play"
    play_outcome=$outcome
    load_branches "$prefix" "$branches" "branch" ""
    # The scenes the player noted: a second play of the same moves opens a
    # branch at the first frame of each (one scene a kind, at most
    # --scene-branches of them, past the first tenth of the run). One branch
    # is open at a time: a scene within the frames of the branch before it
    # is passed over, as its branch would wait for that one's end and open
    # frames after the scene (the last of them, past the recorded moves,
    # where no move can close a box the player left open).
    if [ "$scene_branches" -gt 0 ] && { [ "$play_outcome" = ok ] || [ "$play_outcome" = fault ]; }; then
      scenes=$(awk -v least=$((frames / 10)) -v most=$((frames - branch_frames)) -v apart="$branch_frames" \
        '$1 == "scene" && $2 >= least && $2 <= most && $2 >= after { print $2; after = $2 + apart }' "$log" |
        head -n "$scene_branches" | paste -sd, -)
      if [ -n "$scenes" ]; then
        slog=$prefix.scene.play.log
        timeout "$limit" "$tool" play "$data" "$level" --seed "$seed" --frames "$frames" --branch "$scenes" \
          --branch-frames "$branch_frames" --replay "$prefix.moves" --scene 1 --out "$prefix.scene" > "$slog" 2>&1
        classify $? "$slog"
        count "$outcome" "seed $seed $level, scene branches $scenes, replayed: $(summary "$slog")" \
          "cd $work && $tool play $data $level --seed $seed --frames $frames --branch $scenes --branch-frames $branch_frames --replay $prefix.moves --scene 1 --out $prefix.scene"
        note "$slog" "seed $seed $level, scene branches $scenes, replayed"
        breaches "$slog" "cd $work && $tool play $data $level --seed $seed --frames $frames --branch $scenes --branch-frames $branch_frames --replay $prefix.moves --scene 1 --out $prefix.scene"
        load_branches "$prefix.scene" "$scenes" "scene branch" "scene_"
      fi
    fi
  done
done

echo
printf '%-10s %-12s %-10s %-10s %-8s %-6s %-7s %-12s %-7s %-10s\n' seeds runs frames sanitizer crashes hangs faults \
  divergences errors invariants
printf '%-10s %-12s %-10s %-10s %-8s %-6s %-7s %-12s %-7s %-10s\n' "$seeds" "$runs" "$played" "$sanitizer" "$crashes" \
  "$hangs" "$faults" "$divergences" "$errors" "$invariants"
[ -z "$notes" ] || { echo; echo "Notes:"; printf '%s' "$notes"; }
[ -z "$findings" ] || { echo; echo "Findings (files in $work):"; printf '%s' "$findings"; }
if [ $((sanitizer + crashes + hangs + faults + divergences + errors + invariants)) -ne 0 ]; then exit 1; fi
# A clean run leaves nothing behind unless its folder was given.
[ "$keep" = 1 ] || rm -rf "$work"
