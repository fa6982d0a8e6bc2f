#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace lumarel {

// Writes a stand-in for the shortcuts command-line tool into `folder` and returns its path. It lists
// "Resize" and "Broken" outside folders; `run NAME [--input-path IN] --output-path OUT` writes
// "NAME got " and the input file's text (or "nothing") to OUT; "Broken" fails with "It broke.".
inline QString writeFakeShortcutsTool(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("shortcuts"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(R"(#!/bin/sh
case "$1" in
list)
    [ "$2" = "--folder-name" ] && [ "$3" = "none" ] && printf 'Resize\nBroken\n'
    exit 0 ;;
run)
    name=$2; shift 2; in=; out=
    while [ $# -gt 0 ]; do
        case "$1" in
        --input-path) in=$2; shift 2 ;;
        --output-path) out=$2; shift 2 ;;
        *) shift ;;
        esac
    done
    if [ "$name" = Broken ]; then echo "It broke." >&2; exit 1; fi
    [ -n "$out" ] || exit 0
    { printf '%s got ' "$name"; if [ -n "$in" ]; then cat "$in"; else printf nothing; fi; } > "$out"
    exit 0 ;;
esac
exit 64
)");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace lumarel
