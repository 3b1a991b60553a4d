// The editor in the running application: a snippet made through the New Snippet sheet (the sync
// offer that follows the first snippet put aside) and the editor pane, typed by the keyboard into
// our own window, expands in another window once saved; a rich snippet formatted with the
// keyboard keeps its formatting on the clipboard it is pasted from.

#include "AppSession.h"

#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "Store/SnippetEntity.h"
#include "support/TargetWindow.h"
#include "support/TestStore.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

using namespace quillmark::e2e;

namespace {

const quillmark::RgbColor kRed{0xC8, 0x1E, 0x14};

// A rich snippet in the store the app will open, written through the store library itself.
void seedRichSnippet(const QString& title, const QString& abbreviation, const quillmark::AttributedText& body)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_DATA_HOME"));
    quillmark::test::TestStore store(libraryPath());
    quillmark::SnippetEntity* snippet = store.snippet(title, abbreviation, body.string());
    snippet->setIsRichText(true);
    snippet->setExpandedTextRTF(quillmark::RtfWriter::write(body));
    store.persistence->save();
    ASSERT_FALSE(snippet->hasChanges());
}

} // namespace

TEST(EditorEndToEnd, ASnippetMadeInTheEditorExpandsInAnotherWindowAfterControlS)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RunningApp app;
    ASSERT_TRUE(app.start());

    const QString library = libraryWindow(app);
    ASSERT_FALSE(library.isEmpty()) << "the library window did not open";
    // The empty library shows "New Snippet" in the middle of the detail column.
    const QString sheet = openNewSnippetSheet(app, library);
    ASSERT_FALSE(sheet.isEmpty()) << "the New Snippet sheet did not open";
    ASSERT_TRUE(focusWindow(sheet));

    // The Title field holds the focus; Tab walks Abbreviation, Category, the plus button, Cancel
    // and Create.
    ASSERT_TRUE(typeText(QStringLiteral("Greeting")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
    ASSERT_TRUE(typeText(QStringLiteral(" ;hel ")));
    snapshot(QStringLiteral("e2e-new-snippet-sheet"));
    ASSERT_TRUE(pressKeys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));
    const bool closed = eventually([&] { return app.windowTitled(QStringLiteral("New Snippet")).isEmpty(); });
    if (!closed)
        snapshot(QStringLiteral("e2e-sheet-still-open"));
    ASSERT_TRUE(closed) << "Create did not close the sheet";

    // The library's first snippet brings the offer to keep it safe, over the window; Escape is
    // "Maybe Later".
    QString offer;
    ASSERT_TRUE(eventually([&] { return !(offer = app.windowTitled(QStringLiteral("First snippet saved!"))).isEmpty(); }))
        << "the sync offer did not open after the first snippet";
    snapshot(QStringLiteral("e2e-sync-onboarding-sheet"));
    ASSERT_TRUE(focusWindow(offer));
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    ASSERT_TRUE(eventually([&] { return app.windowTitled(QStringLiteral("First snippet saved!")).isEmpty(); }))
        << "Escape did not close the sync offer";

    // The editor of the new snippet: its body fills the lower part of the detail column.
    QString editor;
    ASSERT_TRUE(eventually([&] { return !(editor = app.windowTitled(QStringLiteral("Greeting"))).isEmpty(); }))
        << "the window is named after the new snippet while its editor is shown";
    ASSERT_TRUE(focusWindow(editor));
    const QRect window = app.geometry(editor);
    ASSERT_TRUE(clickAt(QPoint(window.x() + window.width() - 160, window.y() + window.height() - 90)));
    ASSERT_TRUE(typeText(QStringLiteral("Hello, world")));
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+s")}));
    snapshot(QStringLiteral("e2e-editor-saved"));

    // Saved: the engine's records follow the store, and the abbreviation expands elsewhere.
    ASSERT_TRUE(target.typeUntil(QStringLiteral("x ;hel"), QStringLiteral("x Hello, world"))) << "target holds: " << target.text().toStdString();
}

TEST(EditorEndToEnd, ARichSnippetFormattedWithTheKeyboardExpandsWithItsFormatting)
{
    using namespace quillmark;
    TextAttributes red;
    red.foreground = kRed;
    AttributedText body(QStringLiteral("one two three "));
    body.append(QStringLiteral("red"), red);
    seedRichSnippet(QStringLiteral("Rich"), QStringLiteral(";rt"), body);

    TargetWindow target;
    ASSERT_TRUE(target.start());
    RunningApp app;
    ASSERT_TRUE(app.start());
    const QString library = libraryWindow(app);
    ASSERT_FALSE(library.isEmpty()) << "the library window did not open";
    QRect window = app.geometry(library);

    // The list column starts after the sidebar; its one row sits near its top. Walk down it until
    // the editor of the snippet is shown (the window is then named after it).
    QString editor;
    for (int dy = 40; dy <= 200 && editor.isEmpty(); dy += 12) {
        ASSERT_TRUE(clickAt(QPoint(window.x() + 330, window.y() + dy)));
        eventually([&] { return !(editor = app.windowTitled(QStringLiteral("Rich"))).isEmpty(); }, 400);
    }
    ASSERT_FALSE(editor.isEmpty()) << "the snippet's editor did not open";
    ASSERT_TRUE(focusWindow(editor));
    window = app.geometry(editor);

    // Into the rich text view, the lower part of the detail column. Bold "one", italic "two", and
    // a link on "three" through Control+K, its panel's field and Return.
    ASSERT_TRUE(clickAt(QPoint(window.x() + window.width() - 160, window.y() + window.height() - 90)));
    const QStringList toStart{QStringLiteral("ctrl+Home")};
    const auto right = [](int n) { return QStringList(n, QStringLiteral("Right")); };
    const auto select = [](int n) { return QStringList(n, QStringLiteral("shift+Right")); };
    ASSERT_TRUE(pressKeys(toStart + select(3) + QStringList{QStringLiteral("ctrl+b")}));
    ASSERT_TRUE(pressKeys(toStart + right(4) + select(3) + QStringList{QStringLiteral("ctrl+i")}));
    ASSERT_TRUE(pressKeys(toStart + right(8) + select(5) + QStringList{QStringLiteral("ctrl+k")}));
    ASSERT_TRUE(typeText(QStringLiteral("example.com")));
    snapshot(QStringLiteral("e2e-rich-editor-link-panel"));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return"), QStringLiteral("ctrl+s")}));
    snapshot(QStringLiteral("e2e-rich-editor-saved"));

    ASSERT_TRUE(target.typeUntil(QStringLiteral("x ;rt"), QStringLiteral("x one two three red"))) << "target holds: " << target.text().toStdString();

    // What the target was offered: RTF with every piece of the formatting, and plain text.
    EXPECT_TRUE(target.lastPasteFormats().contains(QStringLiteral("text/plain")));
    const std::optional<AttributedText> pasted = RtfReader::read(target.lastPasteRtf());
    ASSERT_TRUE(pasted) << "no RTF offered; formats: " << target.lastPasteFormats().join(' ').toStdString();
    ASSERT_EQ(pasted->string(), QStringLiteral("one two three red"));
    const TextAttributes one = pasted->attributesAt(0);
    ASSERT_TRUE(one.font);
    EXPECT_TRUE(one.font->bold);
    EXPECT_FALSE(one.font->italic);
    const TextAttributes two = pasted->attributesAt(4);
    ASSERT_TRUE(two.font);
    EXPECT_TRUE(two.font->italic);
    EXPECT_FALSE(two.font->bold);
    EXPECT_EQ(pasted->attributesAt(8).link, QStringLiteral("https://example.com"));
    EXPECT_EQ(pasted->attributesAt(12).link, QStringLiteral("https://example.com"));
    EXPECT_EQ(pasted->attributesAt(13).link, std::nullopt) << "the link ends with the word";
    EXPECT_EQ(pasted->attributesAt(14).foreground, kRed);
    EXPECT_FALSE(pasted->attributesAt(14).font && pasted->attributesAt(14).font->bold) << "nothing else was formatted";
}
