#pragma once

#include "platform/StatusItem.h"

namespace lumarel {

// A status item that keeps the menu in memory; the test opens and closes it, holds Option and
// chooses entries.
class FakeStatusItem final : public StatusItem
{
public:
    explicit FakeStatusItem(bool hasButton = true)
        : m_hasButton(hasButton)
    { }

    bool hasButton() const override { return m_hasButton; }
    void setButton(
        const QString& iconName, const QString& accessibilityDescription, const QString& toolTip) override
    {
        m_iconName = iconName;
        m_accessibilityDescription = accessibilityDescription;
        m_toolTip = toolTip;
    }
    void setMenu(const QList<StatusMenuEntry>& entries) override
    {
        m_entries = entries;
        ++m_menuBuilds;
    }
    void updateEntry(int index, const StatusMenuEntry& entry) override
    {
        if (index >= 0 && index < m_entries.size())
            m_entries[index] = entry;
    }
    bool isOptionKeyDown() const override { return m_optionDown; }

    // A tray appears (or goes away) after the item was made.
    void setHasButton(bool hasButton)
    {
        m_hasButton = hasButton;
        Q_EMIT buttonAvailabilityChanged(hasButton);
    }

    // ---- Driving the menu as a user would
    void open()
    {
        m_open = true;
        Q_EMIT menuWillOpen();
    }
    void close()
    {
        m_open = false;
        Q_EMIT menuDidClose();
    }
    void setOptionKey(bool down)
    {
        m_optionDown = down;
        if (m_open)
            Q_EMIT optionKeyChanged(down);
    }
    void choose(int index) { Q_EMIT entryTriggered(index); }
    // The index of the first entry with this title, -1 when none.
    int indexOf(const QString& title) const
    {
        for (int i = 0; i < m_entries.size(); ++i)
            if (!m_entries.at(i).isSeparator && m_entries.at(i).title == title)
                return i;
        return -1;
    }
    QStringList titles() const
    {
        QStringList titles;
        for (const StatusMenuEntry& entry : m_entries)
            titles.append(entry.isSeparator ? QStringLiteral("---") : entry.title);
        return titles;
    }

    const QList<StatusMenuEntry>& entries() const { return m_entries; }
    int menuBuilds() const { return m_menuBuilds; }
    QString iconName() const { return m_iconName; }
    QString accessibilityDescription() const { return m_accessibilityDescription; }
    QString toolTip() const { return m_toolTip; }

private:
    bool m_hasButton;
    bool m_optionDown = false;
    bool m_open = false;
    int m_menuBuilds = 0;
    QList<StatusMenuEntry> m_entries;
    QString m_iconName;
    QString m_accessibilityDescription;
    QString m_toolTip;
};

} // namespace lumarel
