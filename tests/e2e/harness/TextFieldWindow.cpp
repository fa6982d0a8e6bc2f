// A small window with one text field for the end-to-end tests: it puts "earlier clipboard" on the
// clipboard, then reports on standard output every change of its field ("text:…") and of the
// clipboard ("clipboard:…"), one line each.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

void report(const char* what, const QString& value)
{
    std::printf("%s:%s\n", what, value.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("E2E Text Field"));
    auto* field = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    window.setGeometry(700, 400, 400, 80);
    QObject::connect(field, &QLineEdit::textChanged, [](const QString& text) { report("text", text); });
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
        [] { report("clipboard", QGuiApplication::clipboard()->text()); });
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));
    window.show();
    window.activateWindow();
    field->setFocus();
    QTimer::singleShot(300, [] { report("ready", {}); });
    return QApplication::exec();
}
