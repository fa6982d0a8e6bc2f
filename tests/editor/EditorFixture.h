#pragma once

#include "editor/DockEditorCommandContext.h"
#include "platform/FileDialogPresenter.h"
#include "store/StoreFixture.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeWorkspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lumarel {

// Answers open and save panels from queues (nothing chosen once a queue is empty) and records them.
class FakeFileDialogs final : public FileDialogPresenter
{
public:
    std::optional<QString> runSavePanel(const SavePanel& panel) override
    {
        savePanels.append(panel);
        return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
    }
    QStringList runOpenPanel(const OpenPanel& panel) override
    {
        openPanels.append(panel);
        return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
    }

    QList<QStringList> openAnswers;
    QList<std::optional<QString>> saveAnswers;
    QList<OpenPanel> openPanels;
    QList<SavePanel> savePanels;
};

// A store with one Mini-Dock "Work" being edited, fake presenters, in-memory user defaults as the standard
// ones, and a folder for files the tests choose.
class EditorFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        LumarelConfig work = dock(QStringLiteral("Work"), ScreenEdge::left);
        work.items = {item(QStringLiteral("First"), DockItemKind::file, QStringLiteral("/tmp/first.txt"))};
        m_store = storeWith(settingsOf({work}));
        m_store->setFaviconFetch([this](const QString& target) -> QCoro::Task<std::optional<QString>> {
            m_faviconTargets.append(target);
            co_return std::nullopt;
        });
        m_editable = m_store->settings().docks.constFirst();
        ASSERT_TRUE(m_files.isValid());
    }
    void TearDown() override { StoreFixture::TearDown(); }

    DockEditorCommandContext context()
    {
        DockEditorCommandContext context;
        context.store = m_store.get();
        context.alerts = &m_alerts;
        context.fileDialogs = &m_dialogs;
        context.workspace = &m_workspace;
        context.userDefaults = &m_defaults;
        context.editableDock = [this] { return m_editable; };
        context.setEditableDock = [this](const LumarelConfig& dock) { m_editable = dock; };
        context.scrollToBottomAfterNextItemAdd = [this] { ++m_scrollRequests; };
        context.openContentsEditor
            = [this](const QSet<QUuid>& ids) { m_contentsEditorSelections.append(ids); };
        return context;
    }

    const LumarelConfig& storedDock() const { return m_store->settings().docks.constFirst(); }
    const QList<DockItem>& items() const { return storedDock().items; }
    const DockItem& lastItem() const { return items().constLast(); }

    QString makeFile(const QString& relative, const QByteArray& bytes = "x")
    {
        const QString path = m_files.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    QString makeFolder(const QString& relative)
    {
        const QString path = m_files.filePath(relative);
        QDir().mkpath(path);
        return path;
    }
    QStringList alertTitles() const
    {
        QStringList titles;
        for (const Alert& alert : m_alerts.alerts())
            titles.append(alert.messageText);
        return titles;
    }

    std::unique_ptr<SettingsStore> m_store;
    LumarelConfig m_editable;
    FakeAlertPresenter m_alerts;
    FakeFileDialogs m_dialogs;
    FakeWorkspace m_workspace;
    QTemporaryDir m_files;
    QStringList m_faviconTargets;
    int m_scrollRequests = 0;
    QList<QSet<QUuid>> m_contentsEditorSelections;
};

} // namespace lumarel
