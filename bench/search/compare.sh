#!/usr/bin/env bash
# compare.sh BENCH FOLDER TEXT: runs lumarel-search-bench (path BENCH) and `grep -rnFi` over FOLDER,
# says whether their hits are identical, and shows the bench's timing beside ripgrep's.
# Hidden names are left out of grep's walk as a search item leaves them out.
set -euo pipefail
bench=${1:?usage: compare.sh BENCH FOLDER TEXT}
folder=${2:?}
text=${3:?}
ours=$(mktemp)
theirs=$(mktemp)
trap 'rm -f "$ours" "$theirs"' EXIT
"$bench" "$folder" "$text" 2> >(cat >&2) | LC_ALL=C sort > "$ours"
LC_ALL=C grep -rnFi --exclude='.*' --exclude-dir='.*' -- "$text" "$folder" | LC_ALL=C sort > "$theirs" || true
echo "lumarel hits: $(wc -l < "$ours"), grep hits: $(wc -l < "$theirs")"
if cmp -s "$ours" "$theirs"; then
  echo "hits identical to grep"
else
  echo "hits differ from grep:"
  diff "$ours" "$theirs" | head -20
  exit 1
fi
