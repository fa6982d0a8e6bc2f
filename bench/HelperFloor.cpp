// The floor of a helper run: a minimal Qt Core program that reads the request file and replaces the
// result file atomically, as the helper does, and nothing else.

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 64;
    QFile request(QString::fromLocal8Bit(argv[1]));
    if (!request.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = request.readAll();
    QSaveFile result(QString::fromLocal8Bit(argv[2]));
    if (!result.open(QIODevice::WriteOnly) || result.write(bytes) != bytes.size() || !result.commit())
        return 1;
    return 0;
}
