#pragma once

#include <QFont>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace lumarel {

// An item editor's title in bold over its caption in smaller, dimmer text; the layout goes beside its icon.
// The caption's smaller font, for the editor's other notes.
QFont editorCaptionFont(const QWidget* owner);

QVBoxLayout* makeEditorHeadings(QWidget* owner, const QString& title, const QString& caption);

} // namespace lumarel
