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

    QStringList runOpenPanel(const OpenPanel& panel) override
    {
        const QString directory = panel.directory.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
            : panel.directory;
        QFileDialog dialog(nullptr, panel.title.isEmpty() ? panel.message : panel.title, directory);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (panel.canChooseDirectories && !panel.canChooseFiles)
            dialog.setFileMode(QFileDialog::Directory);
        else
            dialog.setFileMode(
                panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!panel.canCreateDirectories)
            dialog.setOption(QFileDialog::ReadOnly);
        if (!panel.prompt.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, panel.prompt);
        if (!panel.nameFilters.isEmpty())
            dialog.setNameFilters(panel.nameFilters);
        dialog.setAccessibleDescription(panel.message);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }
};

} // namespace

std::unique_ptr<FileDialogPresenter> FileDialogPresenter::createStandard()
{
    return std::make_unique<QtFileDialogPresenter>();
}

} // namespace lumarel
