#!/usr/bin/env bash
# make-tree.sh DEST [COPIES]: an ASCII tree for lumarel-search-bench, made of COPIES (default 5) copies
# of /usr/include (Qt's headers included), hard-linked where the file system allows. Files with bytes
# outside ASCII, or with CR, VT or FF (which end lines for Lumarel but not for grep), and links are
# removed, so that grep's hits are the reference. 5 copies hold over 50,000 files.
set -euo pipefail
dest=${1:?usage: make-tree.sh DEST [COPIES]}
copies=${2:-5}
mkdir -p "$dest"
for i in $(seq 1 "$copies"); do
  target="$dest/copy$i"
  [ -d "$target" ] && continue
  cp -al /usr/include "$target" 2>/dev/null || cp -a /usr/include "$target"
  find "$target" -type l -delete
  (cd "$target" && LC_ALL=C grep -rlZP '[^\x00-\x7f]|[\r\x0b\x0c]' . | xargs -0 -r rm -f)
done
echo "$(find "$dest" -type f | wc -l) files in $dest"
