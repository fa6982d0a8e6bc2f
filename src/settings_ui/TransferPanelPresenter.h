#pragma once

#include "platform/AlertPresenter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

// The open, save and folder panels and the choice alert of the transfer and restore actions, so that
// tests can answer them.
class TransferPanelPresenter
{
public:
    struct Panel
    {
        enum class Kind
        {
            openFile,
            saveFile,
            chooseFolder,
        };

        Kind kind = Kind::openFile;
        QString title;
        QString message;
        QString prompt; // the accept button; empty: the desktop's word
        QString proposedName;
        // Added to a saved name typed without one ("lumarel").
        QString defaultSuffix;
        // "Lumarel files (*.lumarel)" and the like; empty: any file.
        QStringList nameFilters;
        // A pop-up below the panel, its first choice selected.
        QString accessoryLabel;
        QString accessoryAccessibleName;
        QStringList accessoryChoices;
    };

    struct PanelResult
    {
        QString path;
        // The pop-up's selected index; -1 without a pop-up.
        int accessoryIndex = -1;
    };

    struct ChoiceResult
    {
        // The alert's button, -1 when dismissed.
        int button = -1;
        // The pop-up's selected index, -1 when none is selected.
        int choice = -1;
    };

    virtual ~TransferPanelPresenter() = default;

    // Without blocking the window: `done` gets the answer when the panel closes, nothing when cancelled.
    virtual void openPanel(const Panel& panel, std::function<void(std::optional<PanelResult>)> done) = 0;
    // An alert with a pop-up of `choices` (the first selected) above its buttons, shown without waiting:
    // `done` gets the answer when it closes.
    virtual void openChoiceAlert(
        const Alert& alert, const QStringList& choices, std::function<void(ChoiceResult)> done)
        = 0;

    // Qt's file dialogs and a dialog of our own for the choice alert.
    static std::unique_ptr<TransferPanelPresenter> createStandard();
};

} // namespace lumarel
