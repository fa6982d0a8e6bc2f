#pragma once

#include <QString>

#include <memory>

namespace lumarel {

// Typing text into whichever application has the keyboard focus: written straight into the focused
// text element where the accessibility layer allows it, else pasted with a synthesized Ctrl+V.
class TextInsertion
{
public:
    virtual ~TextInsertion() = default;

    // Writes the text into the focused element; false when nothing took it.
    virtual bool insertTextViaAccessibility(const QString& text) = 0;
    // Whether key presses can be synthesized at all (the X server offers XTest and accepts it).
    virtual bool canSynthesizeKeys() = 0;
    // Presses and releases Ctrl+V for the focused window; false when the events could not be sent.
    virtual bool postPasteKeystroke() = 0;
    // Whether the read of this program's clipboard content being answered now can be the last paste's:
    // by the program that had the keyboard focus when the keystroke was sent, and not asked for as the
    // clipboard changed (as clipboard watchers and managers read). True where the window system does not
    // tell who reads.
    virtual bool readMayBeThePaste() = 0;
    // Whether this desktop has a settings panel for accessibility that can be opened.
    virtual bool canOpenAccessibilitySettings() = 0;
    virtual void openAccessibilitySettings() = 0;

    // XTest on the program's X display; a layer that can do nothing elsewhere.
    static std::unique_ptr<TextInsertion> createSystem();
};

} // namespace lumarel
