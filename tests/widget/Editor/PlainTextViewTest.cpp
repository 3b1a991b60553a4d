#include "FocusHost.h"

#include "Editor/PlainTextView.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

struct Host : FocusHost<PlainTextView> {
    Host() { view->setFocus(); }

    void select(int start, int end)
    {
        QTextCursor cursor(view->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    int caret() const { return view->textCursor().position(); }
};

struct PushCase {
    const char* name;
    QString before;
    int selectionStart, selectionEnd;
    QString pushed;
    int caret;
    int anchor; // equal to caret: the selection collapsed
};

class PlainTextViewPush : public ::testing::TestWithParam<PushCase> {};

TEST_P(PlainTextViewPush, APushedTextKeepsOrClampsTheSelection)
{
    const PushCase& c = GetParam();
    Host host;
    host.view->setText(c.before);
    host.select(c.selectionStart, c.selectionEnd);
    QSignalSpy edited(host.view, &PlainTextView::textEdited);

    host.view->setText(c.pushed);

    EXPECT_EQ(host.view->text(), c.pushed);
    EXPECT_EQ(host.caret(), c.caret);
    EXPECT_EQ(host.view->textCursor().anchor(), c.anchor);
    EXPECT_EQ(edited.count(), 0) << "a pushed text is no edit";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextViewPush,
    ::testing::Values(PushCase{"EqualTextLeavesTheSelectionSelected", "Hello world", 2, 7, "Hello world", 7, 2},
                      PushCase{"LongerTextCaretAtTheOldStart", "Hello world", 2, 7, "Another longer text", 2, 2},
                      PushCase{"ShorterTextCaretAtTheEnd", "Hello world", 8, 10, "Hi", 2, 2},
                      PushCase{"EmptyTextCaretAtZero", "Hello", 3, 3, "", 0, 0},
                      // Two letters and one emoji outside the BMP: four UTF-16 units.
                      PushCase{"LengthsInUtf16Units", "Hello world", 5, 5, QStringLiteral("ab\U0001F600"), 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlainTextView, TypingIsReportedAtOnceAndAPushWaitsUntilTheEditingEnds)
{
    Host host;
    host.view->setText(QStringLiteral("Draft"));
    host.view->moveCursor(QTextCursor::End);
    QSignalSpy edited(host.view, &PlainTextView::textEdited);

    QTest::keyClicks(host.view, "!");
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.last().first().toString(), QStringLiteral("Draft!"));
    EXPECT_TRUE(host.view->isEditing());

    host.view->setText(QStringLiteral("Other snippet"));
    EXPECT_EQ(host.view->text(), QStringLiteral("Draft!")) << "what is being typed is never overwritten";
    EXPECT_EQ(host.caret(), 6) << "nor is the caret moved";

    host.elsewhere->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.view->isEditing(); }));
    EXPECT_EQ(host.view->text(), QStringLiteral("Other snippet")) << "shown once the editing ended";
    EXPECT_EQ(edited.count(), 1);
}

TEST(PlainTextView, APushedTextStartsAFreshUndoHistory)
{
    Host host;
    host.view->setText(QStringLiteral("first"));
    host.view->moveCursor(QTextCursor::End);
    QTest::keyClicks(host.view, "x");
    host.elsewhere->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.view->isEditing(); }));
    host.view->setText(QStringLiteral("loaded"));
    EXPECT_FALSE(host.view->document()->isUndoAvailable()) << "undo would bring back another snippet's text";

    host.view->setFocus();
    host.view->moveCursor(QTextCursor::End);
    QTest::keyClicks(host.view, "!");
    QSignalSpy edited(host.view, &PlainTextView::textEdited);
    host.view->undo();
    EXPECT_EQ(host.view->text(), QStringLiteral("loaded"));
    EXPECT_EQ(edited.count(), 1) << "an undo is the user's edit too";
}

} // namespace
} // namespace quillmark::test
