#!/usr/bin/env bash
# make-deep-tree.sh DEST: the regular files of one copy of make-system-tree.sh's sources (/usr/include,
# /usr/share/doc, /usr/lib/python3*), each in a folder of its own, three levels deep:
# DEST/tNN/mNN/NNNNN/NAME (about 22,000 folders of one file, 40 of them to a middle folder). The walk then
# lists as many folders as it reads files, which is what keeps a search's threads waiting for folders
# rather than for files. Copies, not links, so that rows.sh can drop the tree from the page cache.
# Rows: rows.sh BENCH DEST RUNS sigprocmask warning.
set -euo pipefail
dest=${1:?usage: make-deep-tree.sh DEST}
if [ -d "$dest" ]; then
  echo "$dest exists: $(find "$dest" -type f | wc -l) files"
  exit 0
fi
mkdir -p "$dest.partial"
find /usr/include /usr/share/doc /usr/lib/python3* -type f -print0 | LC_ALL=C sort -z \
  | python3 -c '
import os, shutil, sys
dest = sys.argv[1]
paths = sys.stdin.buffer.read().split(b"\0")
for i, path in enumerate(p for p in paths if p):
    folder = os.path.join(dest.encode(), b"t%02d" % (i // 1000), b"m%02d" % (i // 40 % 25), b"%05d" % i)
    os.makedirs(folder)
    try:
        shutil.copy2(path, os.path.join(folder, os.path.basename(path)))
    except OSError:
        pass
' "$dest.partial"
mv "$dest.partial" "$dest"
echo "$(find "$dest" -type f | wc -l) files in $(find "$dest" -type d | wc -l) folders in $dest"
