#include "WidgetDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace lumarel::osa {

namespace {

void notify(const DialogRequest& request)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    const QString summary = request.title.isEmpty() ? request.text : request.title;
    QString body = request.message;
    if (!request.title.isEmpty())
        body = body.isEmpty() ? request.text : body + QLatin1Char('\n') + request.text;
    call << QStringLiteral("Lumarel") << uint(0) << QString() << summary << body << QStringList()
         << QVariantMap() << int(-1);
    QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

QStyle::StandardPixmap iconFor(const QString& icon)
{
    if (icon == QLatin1String("stop") || icon == QLatin1String("critical"))
        return QStyle::SP_MessageBoxCritical;
    if (icon == QLatin1String("caution") || icon == QLatin1String("warning"))
        return QStyle::SP_MessageBoxWarning;
    return QStyle::SP_MessageBoxInformation;
}

// The file choosers: a type is an extension ("txt") or a MIME type ("text/plain").
DialogReply chooseFiles(const DialogRequest& request)
{
    DialogReply reply;
    QFileDialog dialog(nullptr, request.text, request.defaultLocation);
    switch (request.kind) {
    case DialogRequest::Kind::ChooseFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case DialogRequest::Kind::ChooseFileName:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(request.defaultName);
        break;
    default:
        dialog.setFileMode(
            request.multipleSelections ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    }
    if (!request.fileTypes.isEmpty()) {
        QStringList mimeTypes;
        QStringList patterns;
        for (const QString& type : request.fileTypes) {
            if (type.contains(QLatin1Char('/')))
                mimeTypes.append(type);
            else
                patterns.append(QStringLiteral("*.") + type);
        }
        if (!mimeTypes.isEmpty())
            dialog.setMimeTypeFilters(mimeTypes);
        else
            dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    if (request.invisibles)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        reply.canceled = true;
        return reply;
    }
    reply.paths = dialog.selectedFiles();
    return reply;
}

// Qt's colour dialog; the script's colours have 16 bits a channel.
DialogReply chooseColor(const DialogRequest& request)
{
    DialogReply reply;
    QColor initial;
    initial.setRgba64(QRgba64::fromRgba64(
        quint16(request.color[0]), quint16(request.color[1]), quint16(request.color[2]), 0xffff));
    QColorDialog dialog(initial);
    if (dialog.exec() != QDialog::Accepted) {
        reply.canceled = true;
        return reply;
    }
    const QRgba64 chosen = dialog.selectedColor().rgba64();
    reply.color = {chosen.red(), chosen.green(), chosen.blue()};
    return reply;
}

} // namespace

DialogReply showWidgetDialog(const DialogRequest& request)
{
    DialogReply reply;
    if (request.kind == DialogRequest::Kind::Notification) {
        notify(request);
        return reply;
    }
    if (request.kind == DialogRequest::Kind::ChooseFile || request.kind == DialogRequest::Kind::ChooseFolder
        || request.kind == DialogRequest::Kind::ChooseFileName)
        return chooseFiles(request);
    if (request.kind == DialogRequest::Kind::ChooseColor)
        return chooseColor(request);
    QDialog dialog;
    dialog.setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    if (request.kind != DialogRequest::Kind::ChooseFromList && !request.icon.isEmpty()) {
        auto* icon = new QLabel;
        icon->setPixmap(dialog.style()->standardIcon(iconFor(request.icon)).pixmap(48, 48));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    auto* text = new QLabel(request.text);
    text->setWordWrap(true);
    if (request.kind == DialogRequest::Kind::Alert) {
        QFont bold = text->font();
        bold.setBold(true);
        text->setFont(bold);
    }
    texts->addWidget(text);
    if (!request.message.isEmpty()) {
        auto* message = new QLabel(request.message);
        message->setWordWrap(true);
        texts->addWidget(message);
    }
    row->addLayout(texts, 1);
    layout->addLayout(row);

    QLineEdit* answer = nullptr;
    if (request.defaultAnswer) {
        answer = new QLineEdit(*request.defaultAnswer);
        if (request.hiddenAnswer)
            answer->setEchoMode(QLineEdit::Password);
        layout->addWidget(answer);
    }
    QListWidget* list = nullptr;
    if (request.kind == DialogRequest::Kind::ChooseFromList) {
        list = new QListWidget;
        list->addItems(request.items);
        list->setSelectionMode(request.multipleSelections ? QAbstractItemView::ExtendedSelection
                                                          : QAbstractItemView::SingleSelection);
        for (const int index : request.defaultItems) {
            if (QListWidgetItem* item = list->item(index))
                item->setSelected(true);
        }
        layout->addWidget(list);
    }

    auto* buttons = new QDialogButtonBox;
    QList<QPushButton*> pushButtons;
    for (int i = 0; i < request.buttons.size(); ++i) {
        QPushButton* button = buttons->addButton(request.buttons.at(i), QDialogButtonBox::ActionRole);
        button->setAutoDefault(false);
        button->setDefault(i == request.defaultButton);
        pushButtons.append(button);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &reply, i, &request] {
            reply.button = i;
            if (i == request.cancelButton)
                dialog.reject();
            else
                dialog.accept();
        });
    }
    layout->addWidget(buttons);
    if (list && !request.emptySelection) {
        QPushButton* ok = pushButtons.value(request.defaultButton);
        auto update = [list, ok] {
            if (ok)
                ok->setEnabled(!list->selectedItems().isEmpty());
        };
        QObject::connect(list, &QListWidget::itemSelectionChanged, &dialog, update);
        update();
    }
    QTimer giveUp;
    if (request.givingUpAfter > 0) {
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &dialog, [&] {
            reply.gaveUp = true;
            dialog.done(QDialog::Accepted);
        });
        giveUp.start(int(std::min(request.givingUpAfter * 1000.0, 2.0e9)));
    }
    const int result = dialog.exec();
    // Escape and the window's close button count as the cancel button.
    if (!reply.gaveUp && (result == QDialog::Rejected || reply.button == request.cancelButton)) {
        reply.canceled = request.cancelButton >= 0 || list != nullptr;
        if (!reply.canceled && reply.button < 0)
            reply.button = request.defaultButton;
    }
    if (answer)
        reply.text = answer->text();
    if (list) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->isSelected())
                reply.chosen.append(i);
        }
    }
    return reply;
}

} // namespace lumarel::osa
