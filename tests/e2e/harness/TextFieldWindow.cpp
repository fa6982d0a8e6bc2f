// A small window with one text field for the end-to-end tests: it puts "earlier clipboard" on the
// clipboard, then reports on standard output every change of its field ("text:…") and of the
// clipboard ("clipboard:…"), one line each. Options: --title TEXT, --keep-clipboard (puts nothing on
// it), --no-watch (reads the clipboard only to paste), --paste-after-ms N (a slow program: pastes N ms
// after Ctrl+V; -1: never). With --drag-file PATH it is a drag source instead, at the screen's top left:
// a press on it drags that file to other programs.

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

void report(const char* what, const QString& value)
{
    std::printf("%s:%s\n", what, value.toUtf8().constData());
    std::fflush(stdout);
}

// A field whose paste waits, or never comes.
class SlowField final : public QLineEdit
{
public:
    explicit SlowField(int pasteAfterMs, QWidget* parent)
        : QLineEdit(parent)
        , m_pasteAfterMs(pasteAfterMs)
    { }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_pasteAfterMs == 0 || !event->matches(QKeySequence::Paste)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        if (m_pasteAfterMs > 0)
            QTimer::singleShot(m_pasteAfterMs, this, [this] { paste(); });
    }

private:
    int m_pasteAfterMs;
};

// Drags its file from the press on until the button is let go.
class FileDragSource final : public QLabel
{
public:
    FileDragSource(const QString& path, QWidget* parent)
        : QLabel(QStringLiteral("Drag me"), parent)
        , m_path(path)
    { }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_path)});
        drag->setMimeData(data);
        report("drag", m_path);
        report(
            "dropped", drag->exec(Qt::CopyAction | Qt::LinkAction) == Qt::IgnoreAction ? QString() : m_path);
    }

private:
    QString m_path;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto option = [&](const QString& name) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 ? arguments.value(at + 1) : QString();
    };
    const QString title = option(QStringLiteral("--title"));
    const bool watch = !arguments.contains(QStringLiteral("--no-watch"));
    QWidget window;
    window.setWindowTitle(title.isEmpty() ? QStringLiteral("E2E Text Field") : title);
    if (const QString dragged = option(QStringLiteral("--drag-file")); !dragged.isEmpty()) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new FileDragSource(dragged, &window));
        window.setGeometry(20, 40, 200, 80);
        window.show();
        QTimer::singleShot(300, [] { report("ready", {}); });
        return QApplication::exec();
    }
    auto* field = new SlowField(option(QStringLiteral("--paste-after-ms")).toInt(), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    window.setGeometry(700, 400, 400, 80);
    QObject::connect(field, &QLineEdit::textChanged, [](const QString& text) { report("text", text); });
    if (watch)
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
            [] { report("clipboard", QGuiApplication::clipboard()->text()); });
    if (!arguments.contains(QStringLiteral("--keep-clipboard")))
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));
    window.show();
    window.activateWindow();
    field->setFocus();
    QTimer::singleShot(300, [] { report("ready", {}); });
    return QApplication::exec();
}
