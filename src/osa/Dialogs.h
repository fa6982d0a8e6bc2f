#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace lumarel::osa {

// What `display dialog`, `display alert`, `display notification`, `choose from list`, `choose color` and the
// file choosers ask of the desktop. The library shows nothing itself: the program and the tools hand it a
// hook that does.
struct DialogRequest
{
    enum class Kind
    {
        Dialog,
        Alert,
        Notification,
        ChooseFromList,
        ChooseFile, // an existing file
        ChooseFolder,
        ChooseFileName, // a new file's name and folder
        ChooseColor,
    };
    Kind kind = Kind::Dialog;
    QString text; // the dialog's text, the alert's headline, the notification, the list's prompt
    QString title; // the window's title; the notification's title
    QString message; // the alert's message; the notification's subtitle
    QString icon; // dialog: stop, note, caution; alert: critical, informational, warning
    QStringList buttons; // in order; for a list: its OK and Cancel buttons
    int defaultButton = -1; // index into `buttons`, -1 for none
    int cancelButton = -1;
    std::optional<QString> defaultAnswer; // a text field with this text
    bool hiddenAnswer = false;
    double givingUpAfter = 0; // seconds; 0 waits for the user
    QStringList items; // the list's items
    QList<int> defaultItems; // indexes into `items`
    bool multipleSelections = false;
    bool emptySelection = false;
    QString soundName;
    // The file choosers: where they open, the suggested name, the types offered (extensions or MIME
    // types; empty: any) and whether hidden files and the insides of bundles show.
    QString defaultLocation;
    QString defaultName;
    QStringList fileTypes;
    bool invisibles = false;
    bool showPackageContents = false;
    // The colour offered first: red, green and blue from 0 to 65535.
    std::array<int, 3> color = {0, 0, 0};
};

struct DialogReply
{
    bool canceled = false; // closed with the cancel button (or Escape)
    bool gaveUp = false; // `giving up after` passed
    int button = -1; // index of the pressed button
    QString text; // the text field's contents
    QList<int> chosen; // indexes of the chosen items
    QStringList paths; // the chosen files or folders
    std::array<int, 3> color = {0, 0, 0}; // the chosen colour, as the request gives one
};

using DialogHook = std::function<DialogReply(const DialogRequest&)>;

} // namespace lumarel::osa
