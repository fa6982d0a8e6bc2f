#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

// Open and save panels, so that tests can answer them.
class FileDialogPresenter
{
public:
    struct SavePanel
    {
        QString title;
        QString prompt; // the accept button
        QString proposedName;
        QString directory; // where the panel starts; empty: the desktop's choice
    };

    struct OpenPanel
    {
        QString title;
        QString prompt; // the accept button; empty: the dialog's own
        QString message; // a line telling what to choose, shown above the files
        bool canChooseFiles = true;
        bool canChooseDirectories = false;
        bool allowsMultipleSelection = false;
        bool canCreateDirectories = true;
        QStringList nameFilters; // "Images (*.png *.jpg)"; empty: anything
        // Folders with these extensions ("scptd", no dot, any case) are documents: chosen like files by a
        // click, a typed path or Return, never entered by a double click. Only where files may be chosen.
        QStringList packageExtensions;
        QString directory; // where the panel starts; empty: the desktop's choice
    };

    virtual ~FileDialogPresenter() = default;

    // The panels open without waiting for them: no nested event loop runs, so the program (scripting
    // requests included) goes on while one is open, and `chosen` gets the answer once it closes.

    // The chosen path (the user already agreed to replace an existing file), or nothing when cancelled.
    virtual void showSavePanel(const SavePanel& panel, std::function<void(std::optional<QString>)> chosen)
        = 0;

    // The chosen paths in the panel's order, or none when cancelled.
    virtual void showOpenPanel(const OpenPanel& panel, std::function<void(QStringList)> chosen) = 0;

    // File dialogs of the desktop.
    static std::unique_ptr<FileDialogPresenter> createStandard();
};

// For a window or service that may be gone by the time the panel closes: `chosen` is dropped when
// `context` has been destroyed meanwhile. Code that acts on the answer looks its objects up again by
// identifier.
inline void showSavePanelFor(QObject* context, FileDialogPresenter& dialogs,
    const FileDialogPresenter::SavePanel& panel, std::function<void(std::optional<QString>)> chosen)
{
    dialogs.showSavePanel(panel,
        [context = QPointer<QObject>(context), chosen = std::move(chosen)](std::optional<QString> path) {
            if (context && chosen)
                chosen(std::move(path));
        });
}

inline void showOpenPanelFor(QObject* context, FileDialogPresenter& dialogs,
    const FileDialogPresenter::OpenPanel& panel, std::function<void(QStringList)> chosen)
{
    dialogs.showOpenPanel(
        panel, [context = QPointer<QObject>(context), chosen = std::move(chosen)](QStringList paths) {
            if (context && chosen)
                chosen(std::move(paths));
        });
}

} // namespace lumarel
