// The open panel as the program builds it, driven as a user drives it: clicks, double clicks, typed
// paths and Return.

#include "platform/FileDialogPresenter.h"
#include "support/EventLoop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace lumarel {
namespace {

// Scripts/ with a script bundle, a plain script and a plain folder holding one more script.
class FileDialogPresenterTest : public ::testing::Test
{
protected:
    FileDialogPresenterTest()
    {
        for (const QString& folder : {bundle() + QStringLiteral("/Contents/Resources/Scripts"),
                 upperBundle() + QStringLiteral("/Contents"), plainFolder()})
            QDir().mkpath(folder);
        for (const QString& file : {plainScript(), plainFolder() + QStringLiteral("/inner.applescript"),
                 bundle() + QStringLiteral("/Contents/Resources/Scripts/main.scpt")}) {
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write("return 1\n");
        }
    }

    QString scripts() const { return m_root.path(); }
    QString bundle() const { return scripts() + QStringLiteral("/Tool.scptd"); }
    QString upperBundle() const { return scripts() + QStringLiteral("/LOUD.SCPTD"); }
    QString plainScript() const { return scripts() + QStringLiteral("/plain.applescript"); }
    QString plainFolder() const { return scripts() + QStringLiteral("/Folder"); }

    FileDialogPresenter::OpenPanel scriptPanel() const
    {
        FileDialogPresenter::OpenPanel panel;
        panel.title = QStringLiteral("Locate AppleScript");
        panel.prompt = QStringLiteral("Reload Script");
        panel.message = QStringLiteral("Choose an AppleScript file to load into this Dock Item.");
        panel.nameFilters = {QStringLiteral("AppleScripts (*.applescript *.scpt *.scptd)")};
        panel.packageExtensions = {QStringLiteral("scptd")};
        panel.directory = scripts();
        return panel;
    }

    // Shows the panel as the program does and waits for its answer; `drive` acts on the dialog once it shows.
    // A dialog still open after `drive` is cancelled, so that a failing case ends.
    QStringList run(
        const FileDialogPresenter::OpenPanel& panel, const std::function<void(QFileDialog&)>& drive)
    {
        const std::unique_ptr<FileDialogPresenter> presenter = FileDialogPresenter::createStandard();
        bool driven = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (driven || !dialog || !dialog->isVisible())
                return;
            driven = true;
            poll.stop();
            drive(*dialog);
            if (!waitUntil([&] { return !dialog->isVisible(); }, 5000))
                dialog->reject();
        });
        poll.start();
        std::optional<QStringList> chosen;
        presenter->showOpenPanel(panel, [&chosen](QStringList paths) { chosen = std::move(paths); });
        EXPECT_TRUE(waitUntil([&] { return chosen.has_value(); }, 60000)) << "the panel never closed";
        EXPECT_TRUE(driven) << "the dialog never showed";
        return chosen.value_or(QStringList());
    }

    static QAbstractItemView* shownView(QFileDialog& dialog)
    {
        for (const char* name : {"listView", "treeView"})
            if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name));
                view && view->isVisible())
                return view;
        return nullptr;
    }

    // The row of `path` in the dialog's file list, once the list has read its folder.
    static QRect rowOf(QFileDialog& dialog, const QString& path)
    {
        QAbstractItemView* view = shownView(dialog);
        if (!view)
            return {};
        QRect rect;
        waitUntil([&] {
            auto* model = qobject_cast<QFileSystemModel*>(view->model());
            const QModelIndex index = model ? model->index(path) : QModelIndex();
            if (!index.isValid() || index.parent() != view->rootIndex())
                return false;
            view->scrollTo(index);
            rect = view->visualRect(index);
            return rect.isValid();
        });
        return rect;
    }

    static QPushButton* openButton(QFileDialog& dialog)
    {
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        return buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    }

    QTemporaryDir m_root;
};

// A script bundle is a document: every way a user chooses a file chooses it, and none walks into it.
TEST_F(FileDialogPresenterTest, AScriptBundleIsChosenLikeAFile)
{
    const auto clickThen = [this](const QString& path, const std::function<void(QFileDialog&)>& then) {
        return [this, path, then](QFileDialog& dialog) {
            const QRect row = rowOf(dialog, path);
            ASSERT_TRUE(row.isValid()) << "the list shows " << path.toStdString();
            QTest::mouseClick(shownView(dialog)->viewport(), Qt::LeftButton, {}, row.center());
            then(dialog);
        };
    };
    const struct
    {
        const char* how;
        QString path;
        std::function<void(QFileDialog&)> drive;
    } cases[] = {
        {"a click, then the accept button", bundle(),
            clickThen(bundle(),
                [](QFileDialog& dialog) {
                    QPushButton* open = openButton(dialog);
                    ASSERT_TRUE(open && open->isEnabled());
                    // The caller's prompt stays on the button.
                    EXPECT_EQ(open->text(), QStringLiteral("Reload Script"));
                    open->click();
                })},
        {"a click, then Return", bundle(),
            clickThen(
                bundle(), [](QFileDialog& dialog) { QTest::keyClick(shownView(dialog), Qt::Key_Return); })},
        {"a double click", bundle(),
            [this](QFileDialog& dialog) {
                const QRect row = rowOf(dialog, bundle());
                ASSERT_TRUE(row.isValid());
                QWidget* viewport = shownView(dialog)->viewport();
                QTest::mouseClick(viewport, Qt::LeftButton, {}, row.center());
                QTest::mouseDClick(viewport, Qt::LeftButton, {}, row.center());
            }},
        {"a typed path and Return", bundle(),
            [this](QFileDialog& dialog) {
                auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(field);
                field->setFocus();
                field->setText(bundle());
                QTest::keyClick(field, Qt::Key_Return);
            }},
        {"an extension in capitals", upperBundle(),
            clickThen(upperBundle(),
                [](QFileDialog& dialog) { QTest::keyClick(shownView(dialog), Qt::Key_Return); })},
        {"a plain script, as before", plainScript(),
            clickThen(plainScript(),
                [](QFileDialog& dialog) { QTest::keyClick(shownView(dialog), Qt::Key_Return); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EQ(run(scriptPanel(), c.drive), QStringList {c.path});
    }
}

// A plain folder is still a folder: a double click enters it, and in a files-only panel it is never
// chosen.
TEST_F(FileDialogPresenterTest, APlainFolderIsEnteredNotChosen)
{
    QString entered;
    const QStringList chosen = run(scriptPanel(), [&](QFileDialog& dialog) {
        const QRect row = rowOf(dialog, plainFolder());
        ASSERT_TRUE(row.isValid());
        QWidget* viewport = shownView(dialog)->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, row.center());
        waitUntil([&] { return QDir(dialog.directory()) == QDir(plainFolder()); });
        entered = dialog.directory().absolutePath();
        // Return with nothing chosen inside opens nothing.
        openButton(dialog)->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.reject();
    });
    EXPECT_EQ(QDir(entered), QDir(plainFolder()));
    EXPECT_TRUE(chosen.isEmpty());

    // A panel that names no package extensions walks into a bundle as into any folder.
    FileDialogPresenter::OpenPanel plain = scriptPanel();
    plain.packageExtensions.clear();
    const QStringList none = run(plain, [&](QFileDialog& dialog) {
        const QRect row = rowOf(dialog, bundle());
        ASSERT_TRUE(row.isValid());
        QWidget* viewport = shownView(dialog)->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, row.center());
        EXPECT_TRUE(waitUntil([&] { return QDir(dialog.directory()) == QDir(bundle()); }));
        dialog.reject();
    });
    EXPECT_TRUE(none.isEmpty());
}

// Where folders may be chosen as well as files (adding a workflow, adding several items), the accept
// button takes a selected folder too.
TEST_F(FileDialogPresenterTest, FoldersAreChosenWhereFoldersAreAllowed)
{
    FileDialogPresenter::OpenPanel panel;
    panel.canChooseDirectories = true;
    panel.packageExtensions = {QStringLiteral("workflow")};
    panel.directory = scripts();
    const QStringList chosen = run(panel, [this](QFileDialog& dialog) {
        const QRect row = rowOf(dialog, plainFolder());
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(shownView(dialog)->viewport(), Qt::LeftButton, {}, row.center());
        openButton(dialog)->click();
    });
    EXPECT_EQ(chosen, QStringList {plainFolder()});
}

// The panel's message is a line every user sees, above the list of files.
TEST_F(FileDialogPresenterTest, TheMessageIsShownAboveTheFiles)
{
    const FileDialogPresenter::OpenPanel panel = scriptPanel();
    bool seen = false;
    run(panel, [&](QFileDialog& dialog) {
        QLabel* shown = nullptr;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == panel.message && label->isVisible())
                shown = label;
        ASSERT_TRUE(shown) << "no visible label says the message";
        QAbstractItemView* view = shownView(dialog);
        ASSERT_TRUE(view);
        const QRect message(shown->mapTo(&dialog, QPoint(0, 0)), shown->size());
        const QRect files(view->mapTo(&dialog, QPoint(0, 0)), view->size());
        EXPECT_LE(message.bottom(), files.top());
        EXPECT_GT(message.height(), 0);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Locate AppleScript"));
        seen = true;
        dialog.reject();
    });
    EXPECT_TRUE(seen);
}

// Both panels are shown without a loop of their own: the call returns while the panel is open, as modal
// as before, the event loop goes on, and the answer arrives once, when the panel closes.
TEST_F(FileDialogPresenterTest, PanelsAnswerWhenTheyCloseWithoutHoldingTheCaller)
{
    const std::unique_ptr<FileDialogPresenter> presenter = FileDialogPresenter::createStandard();
    const QString saved = scripts() + QStringLiteral("/Export.txt");
    FileDialogPresenter::SavePanel save;
    save.title = QStringLiteral("Export Media File");
    save.prompt = QStringLiteral("Export");
    save.proposedName = QStringLiteral("Export.txt");
    save.directory = scripts();
    FileDialogPresenter::OpenPanel open = scriptPanel();
    const struct
    {
        const char* name;
        std::function<void(std::function<void(QStringList)>)> show;
        QString title;
        // How the user ends the panel, and what the caller gets.
        bool accept;
        QStringList expected;
    } cases[] = {
        {"save, accepted",
            [&](std::function<void(QStringList)> done) {
                presenter->showSavePanel(save, [done](std::optional<QString> path) {
                    done(path ? QStringList {*path} : QStringList {QStringLiteral("(nothing)")});
                });
            },
            save.title, true, {saved}},
        {"save, cancelled",
            [&](std::function<void(QStringList)> done) {
                presenter->showSavePanel(save, [done](std::optional<QString> path) {
                    done(path ? QStringList {*path} : QStringList {QStringLiteral("(nothing)")});
                });
            },
            save.title, false, {QStringLiteral("(nothing)")}},
        {"open, accepted",
            [&](std::function<void(QStringList)> done) { presenter->showOpenPanel(open, done); }, open.title,
            true, {plainScript()}},
        {"open, cancelled",
            [&](std::function<void(QStringList)> done) { presenter->showOpenPanel(open, done); }, open.title,
            false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int answers = 0;
        QStringList answer;
        c.show([&](QStringList paths) {
            ++answers;
            answer = std::move(paths);
        });
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog) << "the panel is open once the call returns";
        QPointer<QFileDialog> shown(dialog);
        EXPECT_EQ(dialog->windowTitle(), c.title);
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        EXPECT_TRUE(waitUntil([&] { return turned; })) << "the event loop goes on";
        EXPECT_EQ(answers, 0) << "no answer while the panel is open";

        // The user answers from the event loop, as the program gets every answer.
        QTimer::singleShot(0, dialog, [&c, dialog] {
            if (!c.accept) {
                dialog->reject();
                return;
            }
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(field);
            field->setFocus();
            field->setText(c.expected.constFirst());
            QTest::keyClick(field, Qt::Key_Return);
        });
        EXPECT_TRUE(waitUntil([&] { return answers > 0 && !shown; })) << "the panel goes once answered";
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(answer, c.expected);
    }
}

// A panel still open when its presenter goes closes unanswered: what the answer would run belongs to a
// window already gone.
TEST_F(FileDialogPresenterTest, APanelOpenWhenThePresenterGoesClosesUnanswered)
{
    std::unique_ptr<FileDialogPresenter> presenter = FileDialogPresenter::createStandard();
    int answers = 0;
    presenter->showOpenPanel(scriptPanel(), [&answers](QStringList) { ++answers; });
    QPointer<QFileDialog> shown(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
    ASSERT_TRUE(shown);
    presenter.reset();
    EXPECT_TRUE(waitUntil([&] { return !shown; }));
    drainEvents();
    EXPECT_EQ(answers, 0);
}

} // namespace
} // namespace lumarel
