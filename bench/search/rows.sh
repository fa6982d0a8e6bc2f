#!/usr/bin/env bash
# rows.sh BENCH TREE [RUNS] [QUERY...]: the search rows, each measured in one run beside ripgrep.
# BENCH is the built lumarel-search-bench, TREE a tree from make-system-tree.sh. For each query (by
# default three with few, some and many hits on that tree) it times the search and `rg -uu -F -i -n`
# in turn, RUNS times each (default 5) after a warm-up: first with the tree in the page cache (warm),
# then with the tree's files dropped from it before every run (cold; only the tree's own pages are
# dropped, so the rest of the machine keeps its cache). The warm runs start from the files read once, front
# to back, after they were dropped. Prints wall milliseconds and peak memory as min/median/max, the hit
# counts, and the ratio of the medians.
# First comes the floor of each: the bench started without a search (it loads Qt, makes its application and
# exits) beside `rg --version`, timed the same way, so that a row's time can be told apart from the cost of
# starting and ending the process. Then each searches an empty folder for the first query: what a search
# costs before its first file (threads, the walk's set-up, the result's delivery), so that what is left of a
# row is the cost of the tree's bytes.
# Needs ripgrep (`apt-get install ripgrep`), python3 and GNU time (/usr/bin/time).
set -euo pipefail
bench=${1:?usage: rows.sh BENCH TREE [RUNS] [QUERY...]}
tree=${2:?}
runs=${3:-5}
shift $(( $# < 3 ? $# : 3 ))
queries=("$@")
[ ${#queries[@]} -gt 0 ] || queries=(memmem mmap include)
command -v rg >/dev/null || { echo "ripgrep is missing: apt-get install ripgrep" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is missing: apt-get install time" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# evict [reread]: drops the tree's file contents from the page cache; with "reread", then reads each file
# once, front to back, as a first search would.
evict() {
  python3 - "$tree" "${1:-}" <<'PY'
import os, stat, sys
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        try:
            fd = os.open(os.path.join(folder, name), os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
        except OSError:
            continue
        try:
            # Regular files only: reading a FIFO or a device would take bytes meant for another program.
            if stat.S_ISREG(os.fstat(fd).st_mode):
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
                while sys.argv[2] == "reread" and os.read(fd, 1 << 20):
                    pass
        except OSError:
            pass  # a file that cannot be read is left as it is; the searches skip it too
        finally:
            os.close(fd)
PY
}

# run NAME QUERY [FOLDER]: one timed run on FOLDER (the tree by default); appends "seconds kilobytes hits" to
# $work/NAME. The wall time is read from bash's own clock around the command (GNU time, which gives the peak
# memory, counts only in hundredths of a second).
run() {
  local name=$1 query=$2 folder=${3:-$tree} hits start end
  if [ "$name" = lumarel ]; then
    start=$EPOCHREALTIME
    LUMAREL_BENCH_QUIET=1 LUMAREL_BENCH_NO_RG=1 /usr/bin/time -q -f "%M" -o "$work/memory" \
      "$bench" "$folder" "$query" 2> "$work/err" > /dev/null || true
    echo "$start $EPOCHREALTIME" > "$work/wall"
    hits=$(sed -n 's/^lumarel: \([0-9]*\) matches.*/\1/p' "$work/err")
  else
    # Into a file: ripgrep stops early when it sees its output go to /dev/null, and a pipe would start
    # its reader beside it while it is timed.
    start=$EPOCHREALTIME
    /usr/bin/time -q -f "%M" -o "$work/memory" rg -uu -F -i -n --no-messages -- "$query" "$folder" \
      > "$work/out" || true
    echo "$start $EPOCHREALTIME" > "$work/wall"
    hits=$(wc -l < "$work/out")
  fi
  read -r start end < "$work/wall"
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }') $(cat "$work/memory") $hits" >> "$work/$name"
}

# summary [floor]: the runs of each and their ratio; a floor has no hits to show.
summary() {
  python3 - "$work/lumarel" "$work/rg" "${1:-}" <<'PY'
import statistics, sys
rows = {}
floor = sys.argv[3] == "floor"
for path, name in zip(sys.argv[1:3], ("lumarel", "rg")):
    rows[name] = [tuple(float(x) for x in line.split()) for line in open(path) if line.strip()]
def mmm(values, fmt):
    return "/".join(fmt % v for v in (min(values), statistics.median(values), max(values)))
for name, values in rows.items():
    print("  %-8s wall %s ms   peak %s MB%s" % (name, mmm([v[0] * 1000 for v in values], "%.1f"),
          mmm([v[1] / 1024 for v in values], "%.0f"), "" if floor else "   hits %d" % int(values[0][2])))
ours = statistics.median(v[0] for v in rows["lumarel"])
theirs = statistics.median(v[0] for v in rows["rg"])
pairs = sorted(a[0] / b[0] for a, b in zip(rows["lumarel"], rows["rg"]))
print("  ratio lumarel/rg of medians %.2f (pairs %s)" % (ours / theirs, mmm(pairs, "%.2f")))
PY
}

echo "$(find "$tree" -type f | wc -l) files in $tree; $(nproc) processors"

# floor NAME: one timed start and end of the program without a search; appends "seconds kilobytes 0".
floor() {
  local name=$1 start
  start=$EPOCHREALTIME
  if [ "$name" = lumarel ]; then
    /usr/bin/time -q -f "%M" -o "$work/memory" "$bench" > /dev/null 2>&1 || true
  else
    /usr/bin/time -q -f "%M" -o "$work/memory" rg --version > "$work/out" || true
  fi
  echo "$(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.6f", e - s }') $(cat "$work/memory") 0" \
    >> "$work/$name"
}

# measure FN ARGS...: after a warm-up of each, RUNS runs of `FN lumarel ARGS` and `FN rg ARGS` in turn.
measure() {
  local fn=$1
  shift
  "$fn" lumarel "$@"; "$fn" rg "$@" # warm-up
  rm -f "$work/lumarel" "$work/rg"
  for _ in $(seq 1 "$runs"); do
    "$fn" lumarel "$@"
    "$fn" rg "$@"
  done
}

# cold NAME QUERY: a run with the tree's files dropped from the page cache first.
cold() {
  evict
  run "$@"
}

measure floor
echo "floor (no search: the bench without arguments, rg --version):"
summary floor
mkdir "$work/empty"
measure run "${queries[0]}" "$work/empty"
echo "empty folder, \"${queries[0]}\" (a search's cost before its first file):"
summary
# The warm runs start from the tree as a search leaves it when it first reads it. How a file came into the
# page cache changes what reading it costs: read front to back, it is cached in large blocks; mapped or read
# at random, a page at a time, and copying it out then takes about three times as long (a file of 17.6 MB:
# 0.9 ms against 2.4-3.7 ms). Without this, a batch's warm rows would depend on what last read the files.
evict reread
for cache in warm cold; do
  for query in "${queries[@]}"; do
    if [ "$cache" = cold ]; then measure cold "$query"; else measure run "$query"; fi
    echo "$cache cache, \"$query\":"
    summary
  done
done
