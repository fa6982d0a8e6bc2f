#include "platform/FileDialogPresenter.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace lumarel {

namespace {

class QtFileDialogPresenter final : public FileDialogPresenter
{
public:
    std::optional<QString> runSavePanel(const SavePanel& panel) override
    {
        const QString directory = panel.directory.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
            : panel.directory;
        QFileDialog dialog(nullptr, panel.title, directory);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setLabelText(QFileDialog::Accept, panel.prompt);
        dialog.selectFile(panel.proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

} // namespace

std::unique_ptr<FileDialogPresenter> FileDialogPresenter::createStandard()
{
    return std::make_unique<QtFileDialogPresenter>();
}

} // namespace lumarel
