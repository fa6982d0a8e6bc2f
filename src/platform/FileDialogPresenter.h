#pragma once

#include <QString>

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

    virtual ~FileDialogPresenter() = default;

    // Runs the panel modally: the chosen path (the user already agreed to replace an existing file), or
    // nothing when cancelled.
    virtual std::optional<QString> runSavePanel(const SavePanel& panel) = 0;

    // File dialogs of the desktop.
    static std::unique_ptr<FileDialogPresenter> createStandard();
};

} // namespace lumarel
