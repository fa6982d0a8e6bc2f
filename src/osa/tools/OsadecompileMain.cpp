// lumarel-osadecompile: writes the source of a script file (text, compiled, bundle or applet) to standard
// output. Run-only, damaged and unreadable files are reported on standard error with exit status 1.

#include "osa/ScriptFile.h"

#include <QString>

#include <cstdio>

using namespace lumarel::osa;
using lumarel::Result;

namespace {

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        write(stderr, QStringLiteral("usage: lumarel-osadecompile file\n"));
        return 1;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const Result<QString> source = decompileScriptFile(path);
    if (!source) {
        write(stderr, QStringLiteral("lumarel-osadecompile: %1: %2\n").arg(path, source.error()));
        return 1;
    }
    write(stdout, source->endsWith(QLatin1Char('\n')) ? *source : *source + QLatin1Char('\n'));
    return 0;
}
