/*
 * Each answer comes from a public field the test sets beforehand, and attempts are recorded in the
 * same object. With the defaults, the accessibility write is refused while keystrokes are allowed
 * and pasting succeeds.
 */
#pragma once

#include "platform/TextInsertion.h"

#include <QStringList>

#include <functional>

namespace lumarel {

// Answers as told and records what was asked.
class FakeTextInsertion final : public TextInsertion
{
public:
    bool insertTextViaAccessibility(const QString& text) override
    {
        // Recorded even when the write is refused.
        accessibilityWrites.append(text);
        return acceptsAccessibilityWrite;
    }
    bool canSynthesizeKeys() override { return keysAllowed; }
    bool postPasteKeystroke() override
    {
        ++pasteKeystrokes;
        // The hook runs before the result is returned, so it can act as the receiving application
        // during the paste.
        if (onPaste)
            onPaste();
        return pasteSucceeds;
    }
    bool readMayBeThePaste() override { return readsAreThePaste; }
    bool canOpenAccessibilitySettings() override { return hasSettings; }
    void openAccessibilitySettings() override { ++settingsOpened; }

    bool acceptsAccessibilityWrite = false;
    bool keysAllowed = true;
    bool pasteSucceeds = true;
    bool hasSettings = false;
    bool readsAreThePaste = true;
    std::function<void()> onPaste;
    QStringList accessibilityWrites;
    int pasteKeystrokes = 0;
    int settingsOpened = 0;
};

} // namespace lumarel
