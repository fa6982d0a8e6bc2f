#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace lumarel {

// One entry of the status item's menu as the platform draws it.
struct StatusMenuEntry
{
    bool isSeparator = false;
    QString title;
    // A letter or sign used with the Command key (Ctrl here); empty for none.
    QString keyEquivalent;
    // The on mark.
    bool isOn = false;

    bool operator==(const StatusMenuEntry&) const = default;

    static StatusMenuEntry separator()
    {
        StatusMenuEntry entry;
        entry.isSeparator = true;
        return entry;
    }
};

// The program's item in the desktop's status area (the tray) with a menu that the program draws
// itself, so that its entries can change while it is open. Entries are addressed by their index in
// the list last given to `setMenu`.
class StatusItem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the desktop shows the item (a tray is there to hold it).
    virtual bool hasButton() const = 0;
    // The picture is a bundled icon name; the description is read out for the picture.
    virtual void setButton(
        const QString& iconName, const QString& accessibilityDescription, const QString& toolTip)
        = 0;
    // Replaces the menu and every entry.
    virtual void setMenu(const QList<StatusMenuEntry>& entries) = 0;
    // Changes one entry in place, also while the menu is open.
    virtual void updateEntry(int index, const StatusMenuEntry& entry) = 0;
    // The Option key (Alt) held now.
    virtual bool isOptionKeyDown() const = 0;

    // The tray item of this desktop.
    static std::unique_ptr<StatusItem> createSystemStatusItem();

Q_SIGNALS:
    void entryTriggered(int index);
    void menuWillOpen();
    // After the entry chosen, if any, has been reported.
    void menuDidClose();
    // A modifier key was pressed or released while the menu is open.
    void optionKeyChanged(bool optionHeld);
    // A tray appeared (also after the desktop's tray restarted) or went away.
    void buttonAvailabilityChanged(bool available);
};

} // namespace lumarel
