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
#include "support/TestEnvironment.h"
#include "support/TestStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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

} // namespace
} // namespace quillmark::test
