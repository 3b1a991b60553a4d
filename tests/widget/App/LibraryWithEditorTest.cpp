// also at twice the scale
// The library window with the real editor pane and sheets in it, as the application builds it.

#include "AI/AIService.h"
#include "AI/HttpTransport.h"
#include "App/EditorViews.h"
#include "Editor/EditorBody.h"
#include "Editor/HyperlinkPanel.h"
#include "Editor/NewSnippetSheet.h"
#include "Editor/RichEditorPane.h"
#include "Editor/PlainTextView.h"
#include "Editor/SnippetEditorView.h"
#include "Foundation/SnippetLimits.h"
#include "Foundation/NotificationCenter.h"
#include "Library/ContentView.h"
#include "Library/SnippetListView.h"
#include "Platform/fake/FakeSecretStore.h"
#include "Store/SnippetEntity.h"
#include "Library/ContentViewModel.h"
#include "Library/TrashSelection.h"
#include "Library/SidebarView.h"
#include "support/LayoutChecks.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/StoreFaults.h"
#include "support/TestEnvironment.h"
#include "support/TestStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace quillmark::test {
namespace {

class NoNetwork final : public HttpTransport {
public:
    void send(HttpRequest, std::function<void(HttpResult)>) override {}
};

struct LibraryWithEditor : TestStore {
    NoNetwork network;
    FakeSecretStore secrets;
    AIService ai{AIService::Dependencies{.preferences = *preferences, .secrets = secrets, .network = network}};
    NotificationCenter center;
    std::unique_ptr<QWidget> window;
    ContentView* view = nullptr;

    // Each one a store of its own, also several within one test.
    explicit LibraryWithEditor(const QString& name) : TestStore(testHome() + QLatin1Char('/') + name + QStringLiteral(".sqlite")) {}

    void open()
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ContentView(window.get(), ContentView::Dependencies{
                                                 .persistence = *persistence,
                                                 .notifications = center,
                                                 .clock = clock,
                                                 .preferences = *preferences,
                                                 .scheduler = scheduler,
                                                 .editorViews = makeEditorViews(*persistence, clock, ai, {}),
                                             });
        layout->addWidget(view);
        window->resize(960, 620);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    SnippetEditorView* editor() const { return qobject_cast<SnippetEditorView*>(view->editorWidget()); }

    // "+" in the toolbar, an abbreviation, "Create"; returns once the sheet has gone.
    void createSnippet(const QString& abbreviation)
    {
        QTest::mouseClick(view->newSnippetButton(), Qt::LeftButton);
        NewSnippetSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = window->findChild<NewSnippetSheet*>()) && sheet->isVisible(); }));
        QTest::keyClicks(sheet->abbreviationField(), abbreviation);
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !window->findChild<NewSnippetSheet*>(); }));
        // The window manager's part: the window under a closed sheet is active again.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void clickRow(const QString& title)
    {
        QListView* list = view->snippetList()->listView();
        const QModelIndexList rows = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, title, 1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows.front()).center());
    }

    // The abbreviation and body in the store file for the snippet of this title, read past the
    // controller and its context.
    QString stored(const QString& title) const
    {
        sqlite3* db = nullptr;
        QString found = QStringLiteral("(none)");
        if (sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* row = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT abbreviation, expandedText FROM SnippetEntity WHERE title = ?", -1, &row, nullptr) == SQLITE_OK) {
                const QByteArray key = title.toUtf8();
                sqlite3_bind_text(row, 1, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(row) == SQLITE_ROW)
                    found = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, 0))) + QStringLiteral(" | ")
                            + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)));
            }
            sqlite3_finalize(row);
        }
        sqlite3_close(db);
        return found;
    }

    // What the user sees: the window with the alert over it where it stands.
    void screenshot(QMessageBox* box, const QString& name)
    {
        QApplication::processEvents();
        QPixmap picture = window->grab();
        QPainter painter(&picture);
        painter.drawPixmap(box->frameGeometry().topLeft() - window->geometry().topLeft(), box->grab());
        painter.end();
        picture.save(artifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

// The library window with its editor, as the user goes from an empty selection to a snippet,
// Recently Deleted and the settings, at the desktop's font and at one half as large again, light
// and dark: the columns stay where they are, and nothing is cut.
TEST(LibraryWithEditor, TheColumnsStayPutAndNothingIsCutWhereverTheUserGoes)
{
    for (const auto& [dark, fontScale] : {std::pair{false, 1.0}, {true, 1.0}, {false, 1.5}, {true, 1.5}}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SCOPED_TRACE(fontScale);
        ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
        ScopedFont font(ScopedFont::scaled(fontScale));
        LibraryWithEditor f(QStringLiteral("layout-%1-%2").arg(dark).arg(fontScale));
        f.snippet(QStringLiteral("Greeting"), QStringLiteral(";gr"), QStringLiteral("Hello there"));
        SnippetEntity* trashed = f.snippet(QStringLiteral("Old farewell"), QStringLiteral(";bye"), QStringLiteral("Goodbye for now"));
        f.persistence->trashSnippets({trashed});
        f.open();
        SidebarView* sidebar = f.view->sidebar();
        const int sidebarTop = sidebar->mapTo(f.window.get(), QPoint(0, 0)).y();
        const QString look = QStringLiteral("%1%2").arg(fontScale > 1 ? QStringLiteral("-larger-font") : QString(),
                                                      dark ? QStringLiteral("-dark") : QString());
        struct Step {
            const char* name;
            std::function<void()> go;
        };
        const Step steps[] = {
            {"no selection", [] {}},
            {"a snippet", [&] { f.clickRow(QStringLiteral("Greeting")); }},
            {"the link panel",
             [&] {
                 f.editor()->setContentMode(ContentMode::rich);
                 f.editor()->body()->richEditorPane()->handleLinkShortcut();
                 f.editor()->body()->richEditorPane()->linkPanel()->field()->setText(QStringLiteral("https://example.com/a/longer/address"));
             }},
            {"no selection again", [&] { f.view->viewModel().selectAllSnippets(); }},
            {"recently-deleted", [&] { f.view->viewModel().showRecentlyDeleted(); }},
            {"a trashed snippet", [&] { f.view->viewModel().setTrashSelection({TrashSelection::snippet(trashed->objectID())}); }},
            {"settings", [&] { f.view->viewModel().toggleSettings(); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.go();
            QApplication::processEvents();
            EXPECT_EQ(sidebar->mapTo(f.window.get(), QPoint(0, 0)).y(), sidebarTop) << "the sidebar does not jump";
            EXPECT_GE(sidebar->width(), sidebar->widthForFixedRows()) << "\"Recently Deleted\" shows whole";
            const QStringList faults = layoutFaults(f.window.get());
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            f.window->grab().save(QStringLiteral("%1/layout-library-%2%3.png").arg(artifactsDir(), QString::fromLatin1(step.name).replace(QLatin1Char(' '), QLatin1Char('-')), look));
        }
    }
}

TEST(LibraryWithEditor, ANewSnippetsBodyTakesTheKeysAndStaysInViewWhileTheUnsavedAlertAsks)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
        LibraryWithEditor f(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        SnippetEntity* other = f.snippet(QStringLiteral("Other"), QStringLiteral("oth"), QStringLiteral("x"));
        f.open();
        f.createSnippet(QStringLiteral("dt"));
        SnippetEditorView* editor = f.editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->snippet(), other);
        EXPECT_EQ(QApplication::focusWidget(), editor->plainTextView()) << "after Create the body has the keyboard";

        QTest::keyClicks(QApplication::focusWidget(), "Dear team,");
        ASSERT_EQ(editor->plainText(), QStringLiteral("Dear team,"));
        f.clickRow(QStringLiteral("Other"));
        QMessageBox* box = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (box = f.view->presentedAlert()) != nullptr; }));
        ASSERT_EQ(box->text(), QStringLiteral("Unsaved Changes"));

        // The edited body, on screen, not hidden behind the question about it.
        EXPECT_EQ(f.editor(), editor);
        EXPECT_EQ(editor->plainText(), QStringLiteral("Dear team,"));
        const QRect body(editor->plainTextView()->mapToGlobal(QPoint(0, 0)), editor->plainTextView()->size());
        EXPECT_FALSE(box->frameGeometry().intersects(body));
        f.screenshot(box, dark ? QStringLiteral("library-unsaved-alert-over-editor-dark") : QStringLiteral("library-unsaved-alert-over-editor"));

        QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return f.view->presentedAlert() == nullptr; }));
        EXPECT_EQ(f.editor(), editor);
        EXPECT_EQ(editor->plainText(), QStringLiteral("Dear team,"));
        EXPECT_TRUE(editor->isDirty());
    }
}

// "Save" in the "Unsaved Changes" alert goes on to the clicked snippet only when the edits are
// stored. Refused by the editor (an abbreviation too long to be typed) or by the store (a disk
// that fails the write), the editor stays with the edits and says why, and the list keeps the
// snippet that is open; once the save can go through, the same answer moves on.
TEST(LibraryWithEditor, TheUnsavedAlertsSaveMovesOnOnlyOnceTheEditsAreStored)
{
    struct Case {
        const char* name;
        QString abbreviation; // typed over the stored one
        bool storeRefuses;
        // The reason shown, and where; none: the save goes through.
        const char* reasonAt;
        QString reason;
    };
    const QString tooLong(SnippetLimits::kAbbreviationCharacters + 1, QLatin1Char('x'));
    const Case cases[] = {
        {"a save that goes through", QStringLiteral("grt"), false, nullptr, {}},
        {"an abbreviation one character over the limit", tooLong, false, "abbreviationLimitLine",
         QStringLiteral("An abbreviation can be at most 100 characters long: no typing could ever complete a longer one.")},
        {"a write the store refuses", QStringLiteral("grt"), true, "saveErrorLine",
         QStringLiteral("The snippet library could not be saved: disk I/O error")},
    };
    for (const bool dark : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(dark ? "dark" : "light");
            ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
            LibraryWithEditor f(QStringLiteral("save-%1-%2").arg(&c - cases).arg(dark));
            f.snippet(QStringLiteral("Greeting"), QStringLiteral(";gr"), QStringLiteral("Hello"));
            f.snippet(QStringLiteral("Other"), QStringLiteral("oth"), QStringLiteral("x"));
            f.open();
            f.clickRow(QStringLiteral("Greeting"));
            SnippetEditorView* editor = f.editor();
            ASSERT_NE(editor, nullptr);
            QApplication::processEvents(); // the editor's second clearing, one turn after it is shown

            editor->abbreviationField()->selectAll();
            QTest::keyClicks(editor->abbreviationField(), c.abbreviation);
            editor->plainTextView()->moveCursor(QTextCursor::End);
            QTest::keyClicks(editor->plainTextView(), " there");
            if (c.storeRefuses)
                refuseWrites(f.storePath, QStringLiteral("SnippetEntity"));
            f.clickRow(QStringLiteral("Other"));
            QMessageBox* box = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (box = f.view->presentedAlert()) != nullptr; }));
            ASSERT_EQ(box->text(), QStringLiteral("Unsaved Changes"));
            QAbstractButton* save = nullptr;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Save"))
                    save = button;
            ASSERT_NE(save, nullptr);
            QTest::mouseClick(save, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return f.view->presentedAlert() == nullptr; }));
            QApplication::processEvents();

            if (!c.reasonAt) {
                ASSERT_NE(f.editor(), nullptr);
                EXPECT_EQ(f.editor()->snippet()->title(), QStringLiteral("Other")) << "on to the clicked snippet";
                EXPECT_EQ(f.stored(QStringLiteral("Greeting")), QStringLiteral("grt | Hello there"));
                continue;
            }
            EXPECT_EQ(f.editor(), editor) << "the same editor, still on screen";
            EXPECT_TRUE(editor->isDirty());
            EXPECT_EQ(editor->abbreviationField()->text(), c.abbreviation) << "nothing the user typed is lost";
            EXPECT_EQ(editor->plainText(), QStringLiteral("Hello there"));
            EXPECT_EQ(f.view->viewModel().selectedSnippet(), editor->snippet()) << "the list keeps the open snippet";
            EXPECT_EQ(f.stored(QStringLiteral("Greeting")), QStringLiteral(";gr | Hello")) << "the store as it was";
            const auto* reason = editor->findChild<QLabel*>(QString::fromLatin1(c.reasonAt));
            ASSERT_NE(reason, nullptr);
            EXPECT_TRUE(reason->isVisible());
            EXPECT_EQ(reason->text(), c.reason);
            f.window->grab().save(QStringLiteral("%1/library-save-refused-%2%3.png")
                                      .arg(artifactsDir(), QString::fromLatin1(c.reasonAt), dark ? QStringLiteral("-dark") : QString()));
            const QStringList faults = layoutFaults(f.window.get());
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

            // Once the cause is gone, the same answer stores the edits and moves on.
            if (c.storeRefuses) {
                allowWrites(f.storePath, QStringLiteral("SnippetEntity"));
            } else {
                editor->abbreviationField()->selectAll();
                QTest::keyClicks(editor->abbreviationField(), QStringLiteral("grt"));
            }
            f.clickRow(QStringLiteral("Other"));
            ASSERT_TRUE(waitUntil([&] { return (box = f.view->presentedAlert()) != nullptr; }));
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Save"))
                    QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return f.editor() && f.editor()->snippet()->title() == QStringLiteral("Other"); }));
            EXPECT_EQ(f.stored(QStringLiteral("Greeting")), QStringLiteral("grt | Hello there"));
        }
    }
}

} // namespace
} // namespace quillmark::test
