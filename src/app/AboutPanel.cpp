#include "app/AboutPanel.h"

#include "model/ActiveDocks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("AboutPanel", text);
}

QString textOrUnknown(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QStringLiteral("Unknown");
}

} // namespace

AboutPanelOptions AboutPanel::makeOptions(const QVariant& shortVersion, const QVariant& build)
{
    AboutPanelOptions options;
    options.applicationName = productDisplayName();
    options.applicationVersion = textOrUnknown(shortVersion);
    options.version = tr("Build %1").arg(textOrUnknown(build));
    options.credits = QStringLiteral("<div style=\"font-size:12pt; text-align:center\">"
                                     "<a href=\"%1\">%2</a><br><a href=\"mailto:%3\">%3</a></div>")
                          .arg(webSite, QString(webSite).remove(QStringLiteral("https://")), supportEmail);
    return options;
}

AboutPanelOptions AboutPanel::currentOptions()
{
#ifdef LUMAREL_BUILD
    const QVariant build = QStringLiteral(LUMAREL_BUILD);
#else
    const QVariant build;
#endif
    const QString version = QCoreApplication::applicationVersion();
    return makeOptions(version.isEmpty() ? QVariant() : QVariant(version), build);
}

void AboutPanel::open(const AboutPanelOptions& options)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    static QPointer<QDialog> dialog;
    if (!dialog) {
        dialog = new QDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(tr("About %1").arg(options.applicationName));
        auto* layout = new QVBoxLayout(dialog);
        layout->setSpacing(8);
        layout->setContentsMargins(32, 24, 32, 24);

        auto* icon = new QLabel;
        icon->setPixmap(QIcon(QStringLiteral(":/icons/lumarel.svg")).pixmap(64, 64));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);

        auto* name = new QLabel(options.applicationName.toHtmlEscaped());
        QFont nameFont = name->font();
        nameFont.setBold(true);
        nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
        name->setFont(nameFont);
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name);

        auto* version = new QLabel(tr("Version %1 (%2)").arg(options.applicationVersion, options.version));
        version->setTextFormat(Qt::PlainText);
        version->setAlignment(Qt::AlignCenter);
        version->setObjectName(QStringLiteral("versionLabel"));
        layout->addWidget(version);

        auto* credits = new QLabel(options.credits);
        credits->setTextFormat(Qt::RichText);
        credits->setOpenExternalLinks(true);
        credits->setAlignment(Qt::AlignCenter);
        layout->addWidget(credits);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace lumarel
