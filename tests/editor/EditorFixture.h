/*
 * Sets up what editor commands need to run without a screen or user input: a settings store with
 * one Mini-Dock, fakes for alerts, file dialogs and the workspace, and a command context that ties
 * them together. Commands change the store or the edited copy through that context, and tests then
 * read the stored items or the recorded requests. The stored Mini-Dock and the edited copy are
 * separate values, so a change to one does not show in the other by itself.
 */
#pragma once

#include "editor/DockEditorCommandContext.h"
#include "store/StoreFixture.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeWorkspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lumarel {

// A store with one Mini-Dock "Work" being edited, fake presenters, in-memory user defaults as the standard
// ones, and a folder for files the tests choose.
class EditorFixture : public StoreFixture
{
protected:
    // The base class is set up first, and the edited copy is read back from the store last, so it
    // holds the Mini-Dock as the store keeps it.
    void SetUp() override
    {
        StoreFixture::SetUp();
        LumarelConfig work = dock(QStringLiteral("Work"), ScreenEdge::left);
        work.items = {item(QStringLiteral("First"), DockItemKind::file, QStringLiteral("/tmp/first.txt"))};
        m_store = storeWith(settingsOf({work}));
        // Stands in for the network: it notes which address was asked for and finishes at once
        // without an icon.
        m_store->setFaviconFetch([this](const QString& target) -> QCoro::Task<std::optional<QString>> {
            m_faviconTargets.append(target);
            co_return std::nullopt;
        });
        m_editable = m_store->settings().docks.constFirst();
        ASSERT_TRUE(m_files.isValid());
    }
    void TearDown() override { StoreFixture::TearDown(); }

    // The context holds raw pointers and callbacks into this fixture, so it must not outlive it.
    // Call this after SetUp, and again if the store is replaced.
    DockEditorCommandContext context()
    {
        DockEditorCommandContext context;
        context.store = m_store.get();
        context.alerts = &m_alerts;
        context.fileDialogs = &m_dialogs;
        context.workspace = &m_workspace;
        context.userDefaults = &m_defaults;
        context.editableDock = [this] { return m_editable; };
        // Changes only the fixture's copy; the store stays as it is.
        context.setEditableDock = [this](const LumarelConfig& dock) { m_editable = dock; };
        context.scrollToBottomAfterNextItemAdd = [this] { ++m_scrollRequests; };
        context.openContentsEditor
            = [this](const QSet<QUuid>& ids) { m_contentsEditorSelections.append(ids); };
        return context;
    }

    // This stays on the first Mini-Dock even after editNewDock has moved the editing to another
    // one; use itemsOf for that one.
    const LumarelConfig& storedDock() const { return m_store->settings().docks.constFirst(); }
    // A new Mini-Dock in the store, edited from now on.
    LumarelConfig editNewDock(const QString& name)
    {
        // The settings are copied, extended and set as a whole, then read back, so the returned
        // Mini-Dock is the stored one with the id to look it up by.
        AppSettings settings = m_store->settings();
        settings.docks.append(dock(name, ScreenEdge::right));
        m_store->setSettings(settings);
        m_editable = m_store->settings().docks.constLast();
        return m_editable;
    }
    // The stored items of the Mini-Dock; none when it is gone.
    QList<DockItem> itemsOf(const QUuid& dockID) const
    {
        for (const LumarelConfig& stored : m_store->settings().docks)
            if (stored.id == dockID)
                return stored.items;
        return {};
    }
    // A reference, not a copy: copy an item before a step that changes the store.
    const QList<DockItem>& items() const { return storedDock().items; }
    // The list must not be empty.
    const DockItem& lastItem() const { return items().constLast(); }

    // Creates missing parent folders and replaces an existing file. The path is returned even if
    // the file could not be opened.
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
    // Counts the requests to scroll; nothing scrolls here.
    int m_scrollRequests = 0;
    QList<QSet<QUuid>> m_contentsEditorSelections;
};

} // namespace lumarel
