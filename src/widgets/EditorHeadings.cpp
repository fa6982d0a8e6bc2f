#include "widgets/EditorHeadings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumarel {

QFont editorCaptionFont(const QWidget* owner)
{
    QFont small = owner->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    return small;
}

QVBoxLayout* makeEditorHeadings(QWidget* owner, const QString& title, const QString& caption)
{
    auto* headings = new QVBoxLayout;
    auto* heading = new QLabel(title, owner);
    QFont headline = heading->font();
    headline.setBold(true);
    heading->setFont(headline);
    auto* subheading = new QLabel(caption, owner);
    subheading->setFont(editorCaptionFont(owner));
    subheading->setForegroundRole(QPalette::PlaceholderText);
    headings->addWidget(heading);
    headings->addWidget(subheading);
    return headings;
}

} // namespace lumarel
