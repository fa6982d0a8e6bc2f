#pragma once

#include "platform/FileDialogPresenter.h"
#include "support/PendingAnswers.h"

#include <QList>

#include <functional>
#include <optional>

namespace lumarel {

// Records every open and save panel and answers it through `opens` and `saves`: at once with the next
// queued answer (nothing chosen once the queue is empty), or, after keepOpen(), when the test answers.
class FakeFileDialogs final : public FileDialogPresenter
{
public:
    void showSavePanel(const SavePanel& panel, std::function<void(std::optional<QString>)> chosen) override
    {
        savePanels.append(panel);
        saves.take(std::move(chosen));
    }
    void showOpenPanel(const OpenPanel& panel, std::function<void(QStringList)> chosen) override
    {
        openPanels.append(panel);
        opens.take(std::move(chosen));
    }

    PendingAnswers<QStringList> opens;
    PendingAnswers<std::optional<QString>> saves;
    QList<OpenPanel> openPanels;
    QList<SavePanel> savePanels;
};

} // namespace lumarel
