#!/usr/bin/env bash
# make-system-tree.sh DEST [COPIES]: a tree of COPIES (default 3) plain copies of /usr/include,
# /usr/share/doc and /usr/lib/python3*, taken as they are (any bytes, compressed docs, links), so the
# search is measured on files it was not tuned to. Copies, not hard links, so that dropping the tree
# from the page cache (cold-cache runs) leaves the system's own files alone. 3 copies hold about 63,000 files.
set -euo pipefail
dest=${1:?usage: make-system-tree.sh DEST [COPIES]}
copies=${2:-3}
mkdir -p "$dest"
for i in $(seq 1 "$copies"); do
  target="$dest/copy$i"
  [ -d "$target" ] && continue
  mkdir -p "$target.partial"
  for source in /usr/include /usr/share/doc /usr/lib/python3*; do
    [ -d "$source" ] || continue
    name=$(echo "${source#/usr/}" | tr / _)
    cp -a "$source" "$target.partial/$name"
  done
  mv "$target.partial" "$target"
done
echo "$(find "$dest" -type f | wc -l) files in $dest"
