#include "FocusHost.h"

#include "Editor/FormattableTextView.h"
#include "Editor/RichTextEditorView.h"
#include "support/Pixels.h"
#include "support/RichTextPieces.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

const FontAttributes kBold = font(QStringLiteral("Helvetica"), 12, true);

struct Host : FocusHost<RichTextEditorView> {
    Host() { view->textView()->setFocus(); }
    FormattableTextView* text() const { return view->textView(); }
    void select(int start, int end)
    {
        QTextCursor cursor(text()->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        text()->setTextCursor(cursor);
    }
    int caret() const { return text()->textCursor().position(); }
    int anchor() const { return text()->textCursor().anchor(); }
};

struct PushCase {
    const char* name;
    AttributedText before;
    int selectionStart, selectionEnd;
    AttributedText pushed;
    int caret, anchor;
};

class RichTextEditorViewPush : public ::testing::TestWithParam<PushCase> {};

TEST_P(RichTextEditorViewPush, APushedBodyKeepsOrClampsTheSelection)
{
    const PushCase& c = GetParam();
    Host host;
    host.view->setAttributedText(c.before);
    host.select(c.selectionStart, c.selectionEnd);
    QSignalSpy edited(host.view, &RichTextEditorView::attributedTextEdited);

    host.view->setAttributedText(c.pushed);

    EXPECT_EQ(host.view->attributedText(), c.pushed);
    EXPECT_EQ(host.caret(), c.caret);
    EXPECT_EQ(host.anchor(), c.anchor);
    EXPECT_EQ(edited.count(), 0) << "a pushed body is no edit";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextEditorViewPush,
    ::testing::Values(
        PushCase{"EqualBodyLeavesTheSelectionSelected", rich({{"Hello ", {}}, {"world", {.font = kBold}}}), 2, 8,
                 rich({{"Hello ", {}}, {"world", {.font = kBold}}}), 8, 2},
        // The same characters with other attributes are another body.
        PushCase{"SameTextOtherFormattingReplaced", rich({{"Hello world", {}}}), 2, 8, rich({{"Hello world", {.font = kBold}}}), 2, 2},
        PushCase{"ShorterBodyCaretAtTheEnd", rich({{"Hello world", {}}}), 8, 10, rich({{"Hi", {.underline = true}}}), 2, 2},
        PushCase{"EmptyBodyCaretAtZero", rich({{"Hello", {}}}), 3, 3, AttributedText(), 0, 0},
        // Two letters and one emoji outside the BMP: four UTF-16 units.
        PushCase{"LengthsInUtf16Units", rich({{"Hello world", {}}}), 5, 5, rich({{QStringLiteral("ab\U0001F600"), {.font = kBold}}}), 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextEditorView, EditsAreReportedAtOnceAndAPushWaitsUntilTheEditingEnds)
{
    Host host;
    host.view->setAttributedText(rich({{"Draft", {.font = kBold}}}));
    host.select(5, 5);
    QSignalSpy edited(host.view, &RichTextEditorView::attributedTextEdited);

    QTest::keyClicks(host.text(), "!");
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(host.view->attributedText(), rich({{"Draft!", {.font = kBold}}}));
    EXPECT_TRUE(host.view->isEditing());

    host.view->setAttributedText(rich({{"Other snippet", {}}}));
    EXPECT_EQ(host.view->attributedText().string(), QStringLiteral("Draft!")) << "what is being typed is never overwritten";
    EXPECT_EQ(host.caret(), 6) << "nor is the caret moved";

    host.elsewhere->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.view->isEditing(); }));
    EXPECT_EQ(host.view->attributedText(), rich({{"Other snippet", {}}})) << "shown once the editing ended";
    EXPECT_EQ(edited.count(), 1);
}

TEST(RichTextEditorView, FormattingASelectionIsAnEditAndTypingFormatIsNot)
{
    Host host;
    host.view->setAttributedText(rich({{"Hello", {}}}));
    QSignalSpy edited(host.view, &RichTextEditorView::attributedTextEdited);
    host.select(5, 5);
    QTest::keyClick(host.text(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(edited.count(), 0) << "only what is typed next changed";
    host.select(0, 5);
    QTest::keyClick(host.text(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(host.view->attributedText(), rich({{"Hello", {.underline = true}}}));
}

TEST(RichTextEditorView, APushedBodyStartsAFreshUndoHistory)
{
    Host host;
    host.view->setAttributedText(rich({{"first", {}}}));
    host.select(5, 5);
    QTest::keyClicks(host.text(), "x");
    host.elsewhere->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.view->isEditing(); }));
    host.view->setAttributedText(rich({{"loaded", {.font = kBold}}}));
    EXPECT_FALSE(host.text()->document()->isUndoAvailable()) << "undo would bring back another body";

    host.text()->setFocus();
    host.select(6, 6);
    QTest::keyClicks(host.text(), "!");
    QSignalSpy edited(host.view, &RichTextEditorView::attributedTextEdited);
    host.text()->undo();
    EXPECT_EQ(host.view->attributedText(), rich({{"loaded", {.font = kBold}}}));
    EXPECT_EQ(edited.count(), 1) << "an undo is the user's edit too";
}

TEST(RichTextEditorView, HidingTheViewEndsTheEditing)
{
    Host host;
    host.view->setAttributedText(rich({{"Draft", {}}}));
    host.select(5, 5);
    QTest::keyClicks(host.text(), "!");
    host.view->setAttributedText(rich({{"Next", {}}}));
    ASSERT_EQ(host.view->attributedText().string(), QStringLiteral("Draft!"));
    host.view->hide();
    EXPECT_FALSE(host.view->isEditing());
    EXPECT_EQ(host.view->attributedText().string(), QStringLiteral("Next"));
}

// A link is shown in the palette's link colour, toned where that colour does not read on the
// text background behind it (qt6ct's "darker" scheme has #0986D3 on #3D3D3D).
TEST(RichTextEditorView, ALinkReadsOnTheTextBackgroundInEveryPalette)
{
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette palette(given);
        Host host;
        const QString word = QStringLiteral("WWWWWWWW");
        host.view->setAttributedText(rich({{QStringLiteral("see "), {}}, {word, {.link = QStringLiteral("https://example.com")}}}));
        host.elsewhere->setFocus(); // no caret over the link
        QApplication::processEvents();
        QTextCursor cursor(host.text()->document());
        cursor.setPosition(4);
        const QRect start = host.text()->cursorRect(cursor);
        cursor.setPosition(4 + int(word.size()));
        const QRect end = host.text()->cursorRect(cursor);
        const QRect area(start.right() + 1, start.top(), end.left() - start.right() - 2, start.height());
        const QImage image = host.text()->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QColor ink = textInk(image, area);
        EXPECT_GE(textContrast(image, area), 4.5) << "ink " << ink.name().toStdString() << " on "
                                                  << host.text()->palette().color(QPalette::Base).name().toStdString();
        EXPECT_GT(ink.blue(), ink.red()) << "still a link's blue";
        image.save(QDir(artifactsDir()).filePath(QStringLiteral("rich-editor-link-%1.png").arg(QLatin1String(paletteName))));
    }
}

} // namespace
} // namespace quillmark::test
