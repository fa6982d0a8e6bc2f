// The name fields that take focus and select their text once shown: after a new Mini-Dock or a new item,
// typing replaces the whole name.

#include "editor/InlineRenameTextField.h"
#include "editor/ValidatingSelectAllTextField.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumarel {
namespace {

struct FieldKind
{
    const char* name;
    std::function<SelectAllOnAppearField*(QWidget*)> make;
};

const FieldKind fieldKinds[] = {
    {"rename field", [](QWidget* parent) { return new InlineRenameTextField(parent); }},
    {"Mini-Dock name field", [](QWidget* parent) { return new ValidatingSelectAllTextField(parent); }},
};

// A window with another field first, which holds the focus until the tested one takes it.
struct Window
{
    explicit Window(const FieldKind& kind)
    {
        auto* layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        field = kind.make(&window);
        layout->addWidget(field);
        field->setBoundText(QStringLiteral("Untitled"));
    }

    bool selectedWhole() const { return field->selectedText() == QStringLiteral("Untitled"); }

    QWidget window;
    QLineEdit* other = nullptr;
    SelectAllOnAppearField* field = nullptr;
};

TEST(SelectAllOnAppearFieldTest, AFieldToldBeforeItIsShownSelectsItsTextOnceShown)
{
    for (const FieldKind& kind : fieldKinds) {
        SCOPED_TRACE(kind.name);
        Window w(kind);
        QSignalSpy changes(w.field, &SelectAllOnAppearField::selectAllOnAppearChanged);
        w.field->setSelectAllOnAppear(true);
        QCoreApplication::processEvents();
        // Not shown yet: the request waits for the showing.
        EXPECT_TRUE(w.field->selectAllOnAppear());
        EXPECT_FALSE(w.selectedWhole());

        w.window.show();
        ASSERT_TRUE(waitUntil([&] { return !w.field->selectAllOnAppear(); }));
        EXPECT_TRUE(w.selectedWhole());
        EXPECT_EQ(w.window.focusWidget(), w.field);
        ASSERT_EQ(changes.size(), 2);
        EXPECT_EQ(changes.at(0).at(0).toBool(), true);
        EXPECT_EQ(changes.at(1).at(0).toBool(), false);

        // Done once: showing the window again leaves the caret where the user put it.
        w.field->deselect();
        w.window.hide();
        w.window.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.selectedWhole());
    }
}

TEST(SelectAllOnAppearFieldTest, AShownFieldSelectsAtOnceAndARequestTakenBackDoesNothing)
{
    for (const FieldKind& kind : fieldKinds) {
        SCOPED_TRACE(kind.name);
        Window w(kind);
        w.window.show();
        w.other->setFocus();

        w.field->setSelectAllOnAppear(true);
        ASSERT_TRUE(waitUntil([&] { return !w.field->selectAllOnAppear(); }));
        EXPECT_TRUE(w.selectedWhole());
        EXPECT_EQ(w.window.focusWidget(), w.field);

        w.field->deselect();
        w.other->setFocus();
        w.field->setSelectAllOnAppear(true);
        w.field->setSelectAllOnAppear(false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.selectedWhole());
        EXPECT_EQ(w.window.focusWidget(), w.other);
    }
}

TEST(SelectAllOnAppearFieldTest, TheBoundTextIsSetOnlyWhenItDiffers)
{
    for (const FieldKind& kind : fieldKinds) {
        SCOPED_TRACE(kind.name);
        Window w(kind);
        w.field->setCursorPosition(3);
        w.field->setBoundText(QStringLiteral("Untitled"));
        EXPECT_EQ(w.field->cursorPosition(), 3);
        w.field->setBoundText(QStringLiteral("Work"));
        EXPECT_EQ(w.field->text(), QStringLiteral("Work"));
    }
}

} // namespace
} // namespace lumarel
