/*
 * Shows save and open panels as Qt file dialogs and hands the answer to a callback. The presenter
 * builds a dialog, passes it to ShownDialogs together with a function that reads the result, and
 * returns without waiting. Saving uses a plain QFileDialog. Opening uses OpenDialog, which steps
 * in at the accept button and at double clicks and Return in the file views, so that some folders
 * are chosen instead of entered. Without a QApplication the callback gets the same empty answer as
 * for a cancelled panel.
 */
#include "platform/FileDialogPresenter.h"
#include "platform/ShownDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <optional>

namespace lumarel {

namespace {

QString startDirectory(const QString& directory)
{
    return directory.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : directory;
}

// The panel's message as a line above everything else in the dialog, where every user reads it.
void addMessageLine(QFileDialog& dialog, const QString& message)
{
    // Without a grid layout to extend, the dialog stays as it is and the message is not shown as a
    // line.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    struct Placed
    {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    // A grid layout cannot insert a row, so its items are taken out, the label goes into row 0,
    // and each item returns one row lower: row 1, column 0 becomes row 2, column 0.
    QList<Placed> placed;
    QList<int> stretches;
    for (int row = 0; row < grid->rowCount(); ++row)
        stretches.append(grid->rowStretch(row));
    const int columns = grid->columnCount();
    while (grid->count() > 0) {
        Placed item {};
        // The position has to be read before the item is taken. Index 0 is right each time,
        // because the later items move up.
        grid->getItemPosition(0, &item.row, &item.column, &item.rowSpan, &item.columnSpan);
        item.item = grid->takeAt(0);
        placed.append(item);
    }
    auto* label = new QLabel(message, &dialog);
    label->setObjectName(QStringLiteral("panelMessage"));
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, columns);
    // takeAt handed the items over to this function; addItem gives them back to the layout.
    for (const Placed& item : placed)
        grid->addItem(item.item, item.row + 1, item.column, item.rowSpan, item.columnSpan);
    // The stretch factors belong to rows, not items, so they are moved down separately; otherwise
    // the space would go to the wrong rows.
    for (int row = 0; row < stretches.size(); ++row)
        grid->setRowStretch(row + 1, stretches.at(row));
}

// Qt's own file dialog, which walks into every folder it is asked to open. Here folders with the
// caller's package extensions are chosen like files, and so is any folder where folders may be chosen
// too; a double click still enters plain folders.
class OpenDialog final : public QFileDialog
{
public:
    // Builds the dialog from the panel's settings. Package extensions count only where files may
    // be chosen; in a panel for folders alone, a package is a folder like the rest.
    OpenDialog(const FileDialogPresenter::OpenPanel& panel)
        : QFileDialog(
            nullptr, panel.title.isEmpty() ? panel.message : panel.title, startDirectory(panel.directory))
        , m_packageExtensions(panel.canChooseFiles ? panel.packageExtensions : QStringList())
        , m_foldersToo(panel.canChooseFiles && panel.canChooseDirectories)
        , m_prompt(panel.prompt)
    {
        // Our additions live in Qt's own dialog; a desktop's dialog would drop them.
        if (!panel.message.isEmpty() || !m_packageExtensions.isEmpty() || m_foldersToo)
            setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptOpen);
        if (panel.canChooseDirectories && !panel.canChooseFiles)
            setFileMode(QFileDialog::Directory);
        else
            setFileMode(
                panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!panel.canCreateDirectories)
            setOption(QFileDialog::ReadOnly);
        if (!m_prompt.isEmpty())
            setLabelText(QFileDialog::Accept, m_prompt);
        if (!panel.nameFilters.isEmpty())
            setNameFilters(panel.nameFilters);
        setAccessibleDescription(panel.message);
        if (!panel.message.isEmpty())
            addMessageLine(*this, panel.message);
        for (const char* name : {"listView", "treeView"})
            if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name))) {
                // Key presses arrive at the view itself but mouse events at its viewport, so the
                // filter is needed on both.
                view->installEventFilter(this);
                view->viewport()->installEventFilter(this);
            }
        // Qt names the button "Open" whenever a folder is selected; a chosen folder keeps the prompt.
        if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            connect(field, &QLineEdit::textChanged, this, [this] { keepPrompt(); });
        // Slots run in the order they were connected, so keepPrompt runs after those Qt connected
        // while it built the dialog, and its text is the one that stays.
        if (auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView")))
            connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { keepPrompt(); });
    }

    // Callers should use this instead of selectedFiles(), since a package that was double-clicked
    // need not be part of the selection.
    QStringList chosen() const { return m_chosen ? *m_chosen : selectedFiles(); }

    // Decides whether the selection is taken as it stands or left to Qt. With the extension "app",
    // Tool.app and notes.txt together are chosen at once. A plain folder goes to Qt, which enters
    // it, unless folders may be chosen too.
    void accept() override
    {
        const QStringList files = selectedFiles();
        const bool choosesFolder = std::any_of(
            files.cbegin(), files.cend(), [this](const QString& path) { return isChoosableFolder(path); });
        const bool allChoosable = std::all_of(files.cbegin(), files.cend(), [this](const QString& path) {
            const QFileInfo info(path);
            return isChoosableFolder(path) || (info.exists() && !info.isDir());
        });
        // The test for an empty list is needed because all_of is true for one. Without a folder in
        // the selection Qt's own handling is enough, and a name that does not exist is left to Qt
        // as well.
        if (!files.isEmpty() && choosesFolder && allChoosable) {
            choose(files);
            return;
        }
        QFileDialog::accept();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The watched object is either a view or its viewport, whose parent is the view.
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (!view && watched->parent())
            view = qobject_cast<QAbstractItemView*>(watched->parent());
        if (!view)
            return QFileDialog::eventFilter(watched, event);
        // A double click or Return on a package would enter it: it is chosen instead.
        QModelIndex index;
        if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport())
            index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::KeyPress && watched == view) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                index = view->currentIndex();
        }
        // For other events, or a click beside the entries, the index is invalid and the path comes
        // out empty, so the event goes on to Qt.
        const QString path = index.data(QFileSystemModel::FilePathRole).toString();
        if (!path.isEmpty() && isPackage(path)) {
            const QStringList selected = selectedFiles();
            // With A.app and B.app selected, a double click on A.app chooses both. A package
            // outside the selection is chosen alone.
            choose(selected.contains(path) ? selected : QStringList {path});
            return true;
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    bool isPackage(const QString& path) const
    {
        const QFileInfo info(path);
        // The suffix is the part after the last dot, so "Tool.v2.app" matches "app" and the
        // extensions have to be given without a dot. A regular file with that suffix is not a
        // package.
        return info.isDir() && m_packageExtensions.contains(info.suffix(), Qt::CaseInsensitive);
    }

    bool isChoosableFolder(const QString& path) const
    {
        return isPackage(path) || (m_foldersToo && QFileInfo(path).isDir());
    }

    void choose(const QStringList& files)
    {
        // Stored before the dialog finishes, because the function that runs on the result reads it
        // through chosen().
        m_chosen = files;
        // Goes past both other versions of accept: QFileDialog's would enter the folder, and the
        // one above would call choose again without end.
        QDialog::accept();
    }

    // Puts the caller's prompt back on the button while a choosable folder is selected. For a
    // plain folder that can just be entered, Qt's "Open" stays.
    void keepPrompt()
    {
        if (m_prompt.isEmpty())
            return;
        const QStringList files = selectedFiles();
        if (std::any_of(files.cbegin(), files.cend(),
                [this](const QString& path) { return isChoosableFolder(path); }))
            if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
                if (QPushButton* open = buttons->button(QDialogButtonBox::Open))
                    open->setText(m_prompt);
    }

    QStringList m_packageExtensions;
    bool m_foldersToo = false;
    QString m_prompt;
    // Unset until choose has run; chosen() then falls back to Qt's selection.
    std::optional<QStringList> m_chosen;
};

bool widgetsAvailable()
{
    // Widgets need a QApplication. The cast gives null for a console or plain GUI application, and
    // also if there is no application object at all.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Panels still open when the presenter goes are closed unanswered.
class QtFileDialogPresenter final : public FileDialogPresenter
{
public:
    void showSavePanel(const SavePanel& panel, std::function<void(std::optional<QString>)> chosen) override
    {
        // Here the callback runs before this method returns; otherwise it runs when the dialog has
        // its result.
        if (!widgetsAvailable()) {
            if (chosen)
                chosen(std::nullopt);
            return;
        }
        auto* dialog = new QFileDialog(nullptr, panel.title, startDirectory(panel.directory));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // Allows a name that does not exist yet, as a save panel must.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setLabelText(QFileDialog::Accept, panel.prompt);
        dialog->selectFile(panel.proposedName);
        // The function keeps a plain pointer to the dialog and reads the paths inside the call, so
        // the dialog has to be alive until it returns. A cancelled panel gives nullopt.
        m_shown.show(dialog, [dialog, chosen = std::move(chosen)](int result) {
            const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
            if (chosen)
                chosen(files.isEmpty() ? std::nullopt : std::optional<QString>(files.constFirst()));
        });
    }

    void showOpenPanel(const OpenPanel& panel, std::function<void(QStringList)> chosen) override
    {
        if (!widgetsAvailable()) {
            if (chosen)
                chosen({});
            return;
        }
        auto* dialog = new OpenDialog(panel);
        m_shown.show(dialog, [dialog, chosen = std::move(chosen)](int result) {
            // Cancelling gives an empty list, so the callback is told in either case.
            if (chosen)
                chosen(result == QDialog::Accepted ? dialog->chosen() : QStringList());
        });
    }

private:
    ShownDialogs m_shown;
};

} // namespace

std::unique_ptr<FileDialogPresenter> FileDialogPresenter::createStandard()
{
    return std::make_unique<QtFileDialogPresenter>();
}

} // namespace lumarel
