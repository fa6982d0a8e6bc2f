// A small program for the end-to-end test of pasting clippings: the clipping inserter over the display's
// own clipboard and key synthesis. It puts "earlier clipboard" on the clipboard, reports every change of
// the clipboard ("clipboard:…", one line each) and pastes each line read from standard input as a
// clipping. Prints "ready" once it holds the clipboard.

#include "launcher/ClippingInsertion.h"
#include "platform/AlertPresenter.h"
#include "platform/TextInsertion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void report(const char* what, const QString& value)
{
    std::printf("%s:%s\n", what, value.toUtf8().constData());
    std::fflush(stdout);
}

// Every alert is a failure of the test: it is reported and answered with its last button.
class ReportingAlerts final : public lumarel::AlertPresenter
{
public:
    int runModal(const lumarel::Alert& alert) override
    {
        report("alert", alert.messageText);
        return int(alert.buttons.size()) - 1;
    }
    void present(const lumarel::Alert& alert, std::function<void(int)> done) override
    {
        const int answer = runModal(alert);
        if (done)
            done(answer);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const std::unique_ptr<lumarel::TextInsertion> insertion = lumarel::TextInsertion::createSystem();
    ReportingAlerts alerts;
    lumarel::ClippingInserter inserter(*insertion, QGuiApplication::clipboard(), alerts);
    // A read from here is this program's own, never the paste into another program's window.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        report("clipboard", data ? data->text() : QString());
    });
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray buffer;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input.setEnabled(false);
            QGuiApplication::quit();
            return;
        }
        buffer.append(chunk, got);
        for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
            const QString line = QString::fromUtf8(buffer.left(end));
            buffer.remove(0, end + 1);
            inserter.insertClipping(line);
        }
    });
    report("ready", {});
    return QGuiApplication::exec();
}
