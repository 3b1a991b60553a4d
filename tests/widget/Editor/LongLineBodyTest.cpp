// A body of one line as long as the store allows (1 MB, no line break and no place to wrap at, as
// a hexadecimal or base64 blob has it) in the editor pane: opening it, pasting it, typing in it and
// previewing it leave the window answering, and the body stays exactly what it was.

#include "EditorFixture.h"

#include "Editor/EditorBody.h"
#include "Editor/FormattableTextView.h"
#include "Editor/PlainTextView.h"
#include "Editor/PreviewPane.h"
#include "Editor/RichTextFormatting.h"
#include "RichText/RtfReader.h"
#include "Foundation/SnippetLimits.h"
#include "RichText/ParagraphBlocks.h"
#include "support/TestEnvironment.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

// The window has answered when a timer queued as the user acted has run, after what the action
// changed was laid out and painted. Far more than a busy machine needs, far less than the minutes
// a whole-line layout takes.
constexpr qint64 kAnswerDeadlineMs = 5000;

// As many characters as the store takes, none of which a line may wrap after.
const QString& longLine()
{
    static const QString line = [] {
        QString text;
        text.reserve(SnippetLimits::kBodyBytes);
        quint32 seed = 1;
        while (text.size() < SnippetLimits::kBodyBytes) {
            seed = seed * 1664525u + 1013904223u;
            text += QLatin1Char("0123456789abcdef"[(seed >> 12) % 16]);
        }
        return text;
    }();
    return line;
}

// How long `action` keeps the windows from answering.
qint64 answerTime(const std::function<void()>& action)
{
    QElapsedTimer clock;
    clock.start();
    qint64 answeredAt = -1;
    QTimer::singleShot(0, qApp, [&] { answeredAt = clock.elapsed(); });
    action();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->repaint();
    }
    EXPECT_TRUE(waitUntil([&] { return answeredAt >= 0; }, 600'000));
    return answeredAt;
}

// At an offset of the text, wherever that is in the view's document.
void placeCaret(QWidget* text, int offset)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(text)) {
        QTextCursor caret = plain->textCursor();
        caret.setPosition(ParagraphBlocks::documentPosition(*plain->document(), offset));
        plain->setTextCursor(caret);
    } else if (auto* rich = qobject_cast<QTextEdit*>(text)) {
        QTextCursor caret = rich->textCursor();
        caret.setPosition(ParagraphBlocks::documentPosition(*rich->document(), offset));
        rich->setTextCursor(caret);
    }
}

void PrintTo(const struct LongLineCase& c, std::ostream* out);

struct LongLineCase {
    const char* name;
    bool rich;
    // Runs the user's action on a pane that shows the long body, or an empty one to paste into.
    bool startsEmpty;
    std::function<void(Pane&)> act;
    // The body the pane holds afterwards.
    std::function<QString()> expected;
};

void PrintTo(const LongLineCase& c, std::ostream* out)
{
    *out << c.name;
}

class LongLineBody : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(LongLineBody, TheWindowAnswersAndTheBodyStaysWhole)
{
    const LongLineCase& c = GetParam();
    EditorFixture f;
    const QString body = c.startsEmpty ? QString() : longLine();
    SnippetEntity* snippet = c.rich ? f.richSnippet(QStringLiteral("Blob"), QStringLiteral("blob"), AttributedText(body))
                                    : f.snippet(QStringLiteral("Blob"), QStringLiteral("blob"), body);
    f.persistence->save();

    std::unique_ptr<Pane> pane;
    if (!c.act) {
        // Opening it is the action.
        EXPECT_LT(answerTime([&] { pane = std::make_unique<Pane>(f, snippet); }), kAnswerDeadlineMs);
    } else {
        pane = std::make_unique<Pane>(f, snippet);
        EXPECT_LT(answerTime([&] { c.act(*pane); }), kAnswerDeadlineMs);
    }
    const QString shown = c.rich ? (*pane)->richText().string() : (*pane)->plainText();
    EXPECT_EQ(shown.size(), c.expected().size());
    EXPECT_TRUE(shown == c.expected()) << "the body changed beyond the user's edit";
    if ((*pane)->body()->isPreviewing()) {
        const QString preview = (*pane)->body()->previewPane()->text();
        EXPECT_EQ(preview.size(), longLine().size());
        EXPECT_TRUE(preview == longLine());
    }
}

QWidget* textViewOf(Pane& pane, bool rich)
{
    return rich ? static_cast<QWidget*>(pane->richTextView()) : pane->plainTextView();
}

void pasteLongLine(Pane& pane, bool rich)
{
    QApplication::clipboard()->setText(longLine());
    QWidget* text = textViewOf(pane, rich);
    text->setFocus();
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
}

void typeInTheMiddle(Pane& pane, bool rich)
{
    QWidget* text = textViewOf(pane, rich);
    text->setFocus();
    placeCaret(text, int(longLine().size() / 2));
    QTest::keyClick(text, Qt::Key_X);
}

QString withXInTheMiddle()
{
    QString text = longLine();
    text.insert(text.size() / 2, QLatin1Char('x'));
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Actions, LongLineBody,
    ::testing::Values(
        LongLineCase{"OpeningAPlainSnippet", false, false, {}, longLine},
        LongLineCase{"OpeningARichSnippet", true, false, {}, longLine},
        LongLineCase{"PastingIntoAPlainBody", false, true, [](Pane& p) { pasteLongLine(p, false); }, longLine},
        LongLineCase{"PastingIntoARichBody", true, true, [](Pane& p) { pasteLongLine(p, true); }, longLine},
        LongLineCase{"TypingInAPlainBody", false, false, [](Pane& p) { typeInTheMiddle(p, false); }, withXInTheMiddle},
        LongLineCase{"TypingInARichBody", true, false, [](Pane& p) { typeInTheMiddle(p, true); }, withXInTheMiddle},
        LongLineCase{"Previewing", false, false,
                     [](Pane& p) { QTest::mouseClick(p->body()->previewButton(), Qt::LeftButton); }, longLine}),
    [](const ::testing::TestParamInfo<LongLineCase>& info) { return std::string(info.param.name); });

// --- At a seam ----------------------------------------------------------------------------------
// The view holds a long line in several blocks; where two of them meet the caret has two places,
// and whatever the user does there acts on the text as if the seam were not there.

QTextDocument* documentOf(QWidget* text)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(text))
        return plain->document();
    return qobject_cast<QTextEdit*>(text)->document();
}

QTextCursor cursorOf(QWidget* text)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(text))
        return plain->textCursor();
    return qobject_cast<QTextEdit*>(text)->textCursor();
}

void setCursorOf(QWidget* text, const QTextCursor& cursor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(text))
        plain->setTextCursor(cursor);
    else
        qobject_cast<QTextEdit*>(text)->setTextCursor(cursor);
}

// The first block that goes on with the paragraph before it.
QTextBlock firstSeam(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (ParagraphBlocks::continuesParagraph(block))
            return block;
    }
    return {};
}

struct SeamCase {
    const char* name;
    // The caret at the end of the block before the seam rather than at the start of the one after.
    bool before;
    std::function<void(QWidget* text)> keys;
    // The text afterwards, from the text and the seam's offset in it.
    std::function<QString(QString text, int seam)> expected;
    // Where the rich view's text differs.
    std::function<QString(QString text, int seam)> richExpected{};
};

void PrintTo(const SeamCase& c, std::ostream* out)
{
    *out << c.name;
}

class AtASeam : public ::testing::TestWithParam<std::tuple<SeamCase, bool>> {};

TEST_P(AtASeam, KeysActOnTheTextAsIfTheSeamWereNotThere)
{
    const auto& [c, rich] = GetParam();
    EditorFixture f;
    const QString line = longLine().left(10'000);
    SnippetEntity* snippet = rich ? f.richSnippet(QStringLiteral("Blob"), QStringLiteral("blob"), AttributedText(line))
                                  : f.snippet(QStringLiteral("Blob"), QStringLiteral("blob"), line);
    f.persistence->save();
    Pane pane(f, snippet);
    pane.activate();
    QWidget* text = textViewOf(pane, rich);
    text->setFocus();
    QTextDocument& document = *documentOf(text);
    const QTextBlock seam = firstSeam(document);
    ASSERT_TRUE(seam.isValid());
    const int offset = ParagraphBlocks::textPosition(document, seam.position());
    QTextCursor caret = cursorOf(text);
    caret.setPosition(c.before ? seam.position() - 1 : seam.position());
    setCursorOf(text, caret);

    c.keys(text);

    const QString expected = rich && c.richExpected ? c.richExpected(line, offset) : c.expected(line, offset);
    const QString shown = rich ? pane->richText().string() : pane->plainText();
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected);
    // And so it is stored.
    QTest::keyClick(pane.view.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(pane->isDirty());
    EXPECT_TRUE(snippet->expandedText() == expected);
    if (rich) {
        const std::optional<AttributedText> stored = RtfReader::read(snippet->expandedTextRTF().value_or(QByteArray()));
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->string() == expected);
    }
}

QString inserted(QString text, int at, const QString& what)
{
    return text.insert(at, what);
}

QString removed(QString text, int at)
{
    return text.remove(at, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AtASeam,
    ::testing::Combine(
        ::testing::Values(
            SeamCase{"TypingAfterIt", false, [](QWidget* t) { QTest::keyClick(t, Qt::Key_Z); },
                     [](QString s, int at) { return inserted(s, at, QStringLiteral("z")); }},
            SeamCase{"TypingBeforeIt", true, [](QWidget* t) { QTest::keyClick(t, Qt::Key_Z); },
                     [](QString s, int at) { return inserted(s, at, QStringLiteral("z")); }},
            SeamCase{"ReturnAfterIt", false, [](QWidget* t) { QTest::keyClick(t, Qt::Key_Return); },
                     [](QString s, int at) { return inserted(s, at, QStringLiteral("\n")); }},
            SeamCase{"ReturnBeforeIt", true, [](QWidget* t) { QTest::keyClick(t, Qt::Key_Return); },
                     [](QString s, int at) { return inserted(s, at, QStringLiteral("\n")); }},
            // Then a letter: the paragraph after the new break goes on being one with the rest.
            SeamCase{"ReturnFurtherOnThenTyping", false,
                     [](QWidget* t) {
                         for (int i = 0; i < 5; ++i)
                             QTest::keyClick(t, Qt::Key_Right);
                         QTest::keyClick(t, Qt::Key_Return);
                         QTest::keyClick(t, Qt::Key_Z);
                     },
                     [](QString s, int at) { return inserted(s, at + 5, QStringLiteral("\nz")); }},
            SeamCase{"ShiftReturn", false, [](QWidget* t) { QTest::keyClick(t, Qt::Key_Return, Qt::ShiftModifier); },
                     [](QString s, int at) { return inserted(s, at, QStringLiteral("\n")); },
                     // A line inside the paragraph, as rich text has always kept it.
                     [](QString s, int at) { return inserted(s, at, QString(QChar::LineSeparator)); }},
            SeamCase{"BackspaceAfterIt", false, [](QWidget* t) { QTest::keyClick(t, Qt::Key_Backspace); },
                     [](QString s, int at) { return removed(s, at - 1); }},
            SeamCase{"DeleteBeforeIt", true, [](QWidget* t) { QTest::keyClick(t, Qt::Key_Delete); },
                     [](QString s, int at) { return removed(s, at); }},
            SeamCase{"LeftOverItThenTyping", false,
                     [](QWidget* t) {
                         QTest::keyClick(t, Qt::Key_Left);
                         QTest::keyClick(t, Qt::Key_Z);
                     },
                     [](QString s, int at) { return inserted(s, at - 1, QStringLiteral("z")); }},
            SeamCase{"RightOverItThenTyping", true,
                     [](QWidget* t) {
                         QTest::keyClick(t, Qt::Key_Right);
                         QTest::keyClick(t, Qt::Key_Z);
                     },
                     [](QString s, int at) { return inserted(s, at + 1, QStringLiteral("z")); }},
            SeamCase{"BackspaceOverASelectionAcrossIt", false,
                     [](QWidget* t) {
                         for (int i = 0; i < 3; ++i)
                             QTest::keyClick(t, Qt::Key_Left, Qt::ShiftModifier);
                         QTest::keyClick(t, Qt::Key_Backspace);
                     },
                     [](QString s, int at) { return s.remove(at - 3, 3); }},
            SeamCase{"UndoOfAReturn", false,
                     [](QWidget* t) {
                         QTest::keyClick(t, Qt::Key_Return);
                         QTest::keyClick(t, Qt::Key_Z, Qt::ControlModifier);
                         QTest::keyClick(t, Qt::Key_Y);
                     },
                     [](QString s, int at) { return inserted(s, at, QStringLiteral("y")); }}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<SeamCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Rich" : "Plain");
    });

// --- Pasting it ---------------------------------------------------------------------------------
// What a paste brings is laid out as it comes into view, as on opening: not all of it before the
// window can answer. The caret then comes into view at the paste's end, the text and its
// formatting are exactly what was pasted, and one undo takes the paste away.

// The characters of the document's blocks that are laid out.
qsizetype laidOutCharacters(const QTextDocument& document)
{
    qsizetype characters = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.layout() && block.layout()->lineCount() > 0)
            characters += block.length();
    }
    return characters;
}

bool caretShows(QWidget* text)
{
    QRect caret;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(text))
        caret = plain->cursorRect();
    else
        caret = qobject_cast<QTextEdit*>(text)->cursorRect();
    return qobject_cast<QAbstractScrollArea*>(text)->viewport()->rect().intersects(caret);
}

struct PasteCase {
    const char* name;
    bool rich;
    std::function<QMimeData*()> copied;
    // Whether the pasted text is bold, as what was copied has it.
    bool bold = false;
};

void PrintTo(const PasteCase& c, std::ostream* out)
{
    *out << c.name;
}

QMimeData* plainCopy()
{
    auto* data = new QMimeData;
    data->setText(longLine());
    return data;
}

QMimeData* boldHtmlCopy()
{
    auto* data = new QMimeData;
    data->setText(longLine());
    data->setHtml(QStringLiteral("<b>%1</b>").arg(longLine()));
    return data;
}

class PastingALongLine : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PastingALongLine, OnlyWhatShowsIsLaidOutAndThePasteIsWholeAndOneUndo)
{
    const PasteCase& c = GetParam();
    EditorFixture f;
    SnippetEntity* snippet = c.rich ? f.richSnippet(QStringLiteral("Blob"), QStringLiteral("blob"), AttributedText())
                                    : f.snippet(QStringLiteral("Blob"), QStringLiteral("blob"), QString());
    f.persistence->save();
    Pane pane(f, snippet);
    QWidget* text = textViewOf(pane, c.rich);
    QTextDocument& document = *documentOf(text);
    QApplication::clipboard()->setMimeData(c.copied());
    text->setFocus();

    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);

    // A view shows a few thousand characters; the rest waits for the layout's later steps.
    EXPECT_LT(laidOutCharacters(document), 100'000) << "laid out whole before the window could answer";
    // The layout goes on by itself and brings the caret into view; asking where the caret is
    // would lay out all above it, so the scroll bar is watched until the view moves.
    QScrollBar* scrollBar = qobject_cast<QAbstractScrollArea*>(text)->verticalScrollBar();
    EXPECT_TRUE(waitUntil([&] { return scrollBar->value() > 0; }, 600'000)) << "the view stays at the top";
    EXPECT_TRUE(caretShows(text)) << "the caret at the paste's end is not shown";
    EXPECT_EQ(ParagraphBlocks::textPosition(document, cursorOf(text).position()), longLine().size());
    const QString shown = c.rich ? pane->richText().string() : pane->plainText();
    EXPECT_EQ(shown.size(), longLine().size());
    EXPECT_TRUE(shown == longLine());
    if (c.rich) {
        const AttributedText& body = pane->richText();
        for (const int at : {0, int(longLine().size() / 2), int(longLine().size()) - 1}) {
            const std::optional<FontAttributes>& font = body.attributesAt(at).font;
            EXPECT_EQ(font && font->bold, c.bold) << "at " << at;
        }
    }

    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE((c.rich ? pane->richText().string() : pane->plainText()).isEmpty()) << "one undo takes the paste away";
}

INSTANTIATE_TEST_SUITE_P(Views, PastingALongLine,
                         ::testing::Values(PasteCase{"PlainTextIntoAPlainBody", false, plainCopy},
                                           PasteCase{"PlainTextIntoARichBody", true, plainCopy},
                                           PasteCase{"BoldHtmlIntoARichBody", true, boldHtmlCopy, true}),
                         [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST(LongLineBody, WhatIsCopiedAcrossASeamIsTheTextItself)
{
    for (bool rich : {false, true}) {
        EditorFixture f;
        const QString line = longLine().left(10'000);
        SnippetEntity* snippet = rich ? f.richSnippet(QStringLiteral("Blob"), QStringLiteral("blob"), AttributedText(line))
                                      : f.snippet(QStringLiteral("Blob"), QStringLiteral("blob"), line);
        f.persistence->save();
        Pane pane(f, snippet);
        QWidget* text = textViewOf(pane, rich);
        QTextDocument& document = *documentOf(text);
        const int offset = ParagraphBlocks::textPosition(document, firstSeam(document).position());
        QTextCursor selection = cursorOf(text);
        selection.setPosition(ParagraphBlocks::documentPosition(document, offset - 5));
        selection.setPosition(ParagraphBlocks::documentPosition(document, offset + 5), QTextCursor::KeepAnchor);
        setCursorOf(text, selection);
        text->setFocus();
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->text(), line.mid(offset - 5, 10)) << (rich ? "rich" : "plain");
        if (rich) {
            const std::optional<AttributedText> rtf = RtfReader::read(copied->data(QStringLiteral("text/rtf")));
            ASSERT_TRUE(rtf);
            EXPECT_EQ(rtf->string(), line.mid(offset - 5, 10));
            EXPECT_FALSE(copied->html().contains(QLatin1String("<p"))) << "one paragraph, not two";
        }
    }
}

TEST(LongLineBody, AnAlignmentTakesTheWholeParagraph)
{
    EditorFixture f;
    const QString line = longLine().left(10'000);
    Pane pane(f, f.richSnippet(QStringLiteral("Blob"), QStringLiteral("blob"), AttributedText(line + QStringLiteral("\nnext"))));
    FormattableTextView* text = pane->richTextView();
    // A few characters in the middle of the paragraph's second block.
    QTextCursor selection = text->textCursor();
    selection.setPosition(ParagraphBlocks::documentPosition(*text->document(), 5000));
    selection.setPosition(ParagraphBlocks::documentPosition(*text->document(), 5010), QTextCursor::KeepAnchor);
    text->setTextCursor(selection);
    RichTextFormatting::setAlignment(*text, ParagraphAlignment::Center);
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Z);
    const AttributedText& body = pane->richText();
    const int lineEnd = int(body.string().indexOf(QLatin1Char('\n')));
    ASSERT_EQ(lineEnd, line.size() - 10 + 1);
    EXPECT_EQ(body.attributesAt(0).alignment, ParagraphAlignment::Center);
    EXPECT_EQ(body.attributesAt(lineEnd - 1).alignment, ParagraphAlignment::Center);
    EXPECT_EQ(body.attributesAt(lineEnd + 1).alignment, ParagraphAlignment::Natural) << "the next paragraph keeps its own";
}

} // namespace
} // namespace quillmark::test
