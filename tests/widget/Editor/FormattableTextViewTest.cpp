#include "Editor/FormattableTextView.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "RichText/TextDocumentBridge.h"
#include "support/RichTextPieces.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QMimeData>
#include <QShortcut>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

const FontAttributes kHelvetica = font(QStringLiteral("Helvetica"), 12);

// The view in an active window that has shortcuts of its own, as the editor pane has Control+S.
struct Window {
    QWidget window;
    FormattableTextView* view;
    int saves = 0;
    int windowBolds = 0;
    int linkShortcuts = 0;

    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        view = new FormattableTextView(&window);
        layout->addWidget(view);
        auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &window);
        QObject::connect(save, &QShortcut::activated, [this] { ++saves; });
        auto* bold = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), &window);
        QObject::connect(bold, &QShortcut::activated, [this] { ++windowBolds; });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        view->setFocus();
    }
    void load(const AttributedText& body, int from, int to)
    {
        TextDocumentBridge::fill(*view->document(), body);
        QTextCursor cursor(view->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    AttributedText body() const { return TextDocumentBridge::fromDocument(*view->document()); }
};

struct ShortcutCase {
    const char* name;
    char key;
    Qt::KeyboardModifiers modifiers;
    bool withLinkHandler;
    // What "Hello world", with "Hello" selected (or the caret at 0 when `caretOnly`), becomes.
    QString text;
    TextAttributes first; // the attributes of its first character afterwards
    int linkShortcuts = 0;
    int saves = 0;
    bool caretOnly = false;
};

class FormattableTextViewShortcuts : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(FormattableTextViewShortcuts, ExactlyControlCombinationsFormatAndOthersGoOn)
{
    const ShortcutCase& c = GetParam();
    Window w;
    w.load(rich({{"Hello world", {.font = kHelvetica}}}), 0, c.caretOnly ? 0 : 5);
    if (c.withLinkHandler)
        w.view->setLinkShortcutHandler([&w] { ++w.linkShortcuts; });

    QTest::keyClick(w.view, c.key, c.modifiers);

    EXPECT_EQ(w.body().string(), c.text);
    if (!c.text.isEmpty()) {
        EXPECT_EQ(w.body().attributesAt(0), c.first);
    }
    EXPECT_EQ(w.linkShortcuts, c.linkShortcuts);
    EXPECT_EQ(w.saves, c.saves);
    EXPECT_EQ(w.windowBolds, 0) << "the view keeps its shortcuts from the window";
}

const FontAttributes kBold = font(QStringLiteral("Helvetica"), 12, true);
const FontAttributes kItalic = font(QStringLiteral("Helvetica"), 12, false, true);
const Qt::KeyboardModifiers kControl = Qt::ControlModifier;

INSTANTIATE_TEST_SUITE_P(
    Cases, FormattableTextViewShortcuts,
    ::testing::Values(
        ShortcutCase{"ControlB", 'b', kControl, false, "Hello world", {.font = kBold}},
        // Caps Lock changes the letter the key types, never the shortcut.
        ShortcutCase{"ControlBWithCapsLock", 'B', kControl, false, "Hello world", {.font = kBold}},
        ShortcutCase{"ControlI", 'i', kControl, false, "Hello world", {.font = kItalic}},
        ShortcutCase{"ControlU", 'u', kControl, false, "Hello world", {.font = kHelvetica, .underline = true}},
        ShortcutCase{"ControlShiftX", 'x', kControl | Qt::ShiftModifier, false, "Hello world", {.font = kHelvetica, .strikethrough = true}},
        ShortcutCase{"ControlXStaysCut", 'x', kControl, false, " world", {.font = kHelvetica}},
        // Left to the text view, which types it (AltGr arrives as Control+Alt on some keyboards).
        ShortcutCase{"ControlAltBNotOurs", 'b', kControl | Qt::AltModifier, false, "b world", {.font = kHelvetica}},
        ShortcutCase{"ControlShiftBNotOurs", 'b', kControl | Qt::ShiftModifier, false, "Hello world", {.font = kHelvetica}},
        ShortcutCase{"ControlKCallsTheLinkHandler", 'k', kControl, true, "Hello world", {.font = kHelvetica}, 1},
        // Without a handler the key is still taken: the text view's own Control+K would delete
        // the line.
        ShortcutCase{"ControlKWithoutHandlerConsumed", 'k', kControl, false, "Hello world", {.font = kHelvetica}, 0, 0, true},
        ShortcutCase{"ControlSReachesTheWindow", 's', kControl, false, "Hello world", {.font = kHelvetica}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

QMimeData* mime(const QString& html, const QByteArray& rtf = {}, const QString& plain = {})
{
    auto* data = new QMimeData;
    if (!html.isEmpty())
        data->setHtml(html);
    if (!rtf.isEmpty())
        data->setData(QStringLiteral("text/rtf"), rtf);
    if (!plain.isEmpty())
        data->setText(plain);
    return data;
}

TEST(FormattableTextView, PasteKeepsOnlyWhatTheBodyCanHold)
{
    Window w;
    w.load(AttributedText(), 0, 0);
    QGuiApplication::clipboard()->setMimeData(mime(QStringLiteral(
        "<p><b>Bold</b> <a href=\"https://a.example/x\">link</a> <span style=\"color:#000000\">ink</span> "
        "<span style=\"color:#c81e14\">red</span><img src=\"data:image/png;base64,iVBORw0KGgo=\"></p>"
        "<ul><li>item</li></ul><table><tr><td>cell</td></tr></table>")));
    w.view->paste();

    const AttributedText pasted = w.body();
    EXPECT_FALSE(pasted.string().contains(QChar::ObjectReplacementCharacter)) << "no picture";
    EXPECT_TRUE(pasted.string().contains(QStringLiteral("item"))) << "a list item keeps its text";
    EXPECT_TRUE(pasted.string().contains(QStringLiteral("cell"))) << "a table cell keeps its text";
    const auto at = [&](const QString& word) { return pasted.attributesAt(int(pasted.string().indexOf(word))); };
    ASSERT_TRUE(at(QStringLiteral("Bold")).font);
    EXPECT_TRUE(at(QStringLiteral("Bold")).font->bold);
    const TextAttributes link = at(QStringLiteral("link"));
    EXPECT_EQ(link.link, QStringLiteral("https://a.example/x"));
    EXPECT_FALSE(link.underline) << "the link's display styling is no underline of the text";
    EXPECT_EQ(link.foreground, std::nullopt) << "nor a colour";
    EXPECT_EQ(at(QStringLiteral("ink")).foreground, std::nullopt) << "neutral colours are not kept, as on saving";
    EXPECT_EQ(at(QStringLiteral("red")).foreground, (RgbColor{0xc8, 0x1e, 0x14}));
    // What the view shows is what a save would store.
    EXPECT_EQ(*RtfReader::read(RtfWriter::write(pasted)), pasted);
}

TEST(FormattableTextView, PastePrefersRtfAndPlainTextTakesTheTypingFormat)
{
    Window w;
    const AttributedText fromRtf = rich({{"Rich", {.font = kItalic, .link = QStringLiteral("mailto:a@b.example")}}});
    w.load(rich({{"ab", {.font = kBold}}}), 1, 1);
    QGuiApplication::clipboard()->setMimeData(mime(QStringLiteral("<b>html</b>"), RtfWriter::write(fromRtf), QStringLiteral("plain")));
    w.view->paste();
    EXPECT_EQ(w.body(), rich({{"a", {.font = kBold}}, {"Rich", {.font = kItalic, .link = QStringLiteral("mailto:a@b.example")}}, {"b", {.font = kBold}}}));

    w.load(rich({{"ab", {.font = kBold}}}), 1, 1);
    QGuiApplication::clipboard()->setMimeData(mime({}, {}, QStringLiteral("xy")));
    w.view->paste();
    EXPECT_EQ(w.body(), rich({{"axyb", {.font = kBold}}}));
}

TEST(FormattableTextView, ACopyCarriesRtfThatPastesBackExactly)
{
    Window w;
    const AttributedText body = rich({{"plain ", {}},
                                      {"bold", {.font = kBold, .foreground = RgbColor{0, 0, 128}}},
                                      {" linked", {.underline = true, .link = QStringLiteral("https://a.example")}},
                                      {"\ncentred", {.alignment = ParagraphAlignment::Center}}});
    w.load(body, 6, body.length());
    w.view->copy();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied->hasFormat(QStringLiteral("text/rtf"))) << copied->formats().join(' ').toStdString();
    const AttributedText selected = body.mid({6, body.length() - 6});
    EXPECT_EQ(RtfReader::read(copied->data(QStringLiteral("text/rtf"))), selected);

    w.load(AttributedText(), 0, 0);
    w.view->paste();
    EXPECT_EQ(w.body(), selected);
}

// A text with a link, the caret placed in it, then keys typed.
struct TypedAtLinkCase {
    const char* name;
    AttributedText start;
    int caret;
    QString keys; // "\r" is Return
    AttributedText expected;
};

const QString kSite = QStringLiteral("https://a.example/site");

class FormattableTextViewTypedAtLink : public ::testing::TestWithParam<TypedAtLinkCase> {};

TEST_P(FormattableTextViewTypedAtLink, ALinkEndsWhereItsCharactersEnd)
{
    const TypedAtLinkCase& c = GetParam();
    Window w;
    w.load(c.start, c.caret, c.caret);
    for (const QChar key : c.keys) {
        if (key == QLatin1Char('\r'))
            QTest::keyClick(w.view, Qt::Key_Return);
        else
            QTest::keyClicks(w.view, QString(key));
    }
    EXPECT_EQ(w.body(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormattableTextViewTypedAtLink,
    ::testing::Values(
        TypedAtLinkCase{"ReturnAtItsEndThenText", rich({{"see the ", {}}, {"site", {.link = kSite}}}), 12, QStringLiteral("\rnext"),
                        rich({{"see the ", {}}, {"site", {.link = kSite}}, {"\nnext", {}}})},
        TypedAtLinkCase{"TextRightAfterIt", rich({{"see the ", {}}, {"site", {.link = kSite}}}), 12, QStringLiteral(" now"),
                        rich({{"see the ", {}}, {"site", {.link = kSite}}, {" now", {}}})},
        TypedAtLinkCase{"TextBetweenItAndMore", rich({{"the ", {}}, {"site", {.link = kSite}}, {" now", {}}}), 8, QStringLiteral("s"),
                        rich({{"the ", {}}, {"site", {.link = kSite}}, {"s now", {}}})},
        TypedAtLinkCase{"TextInsideItCarriesIt", rich({{"see the ", {}}, {"site", {.link = kSite}}}), 10, QStringLiteral("X"),
                        rich({{"see the ", {}}, {"siXte", {.link = kSite}}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormattableTextView, TheFontPanelStartsFromTheSelectionAndItsChoiceAppliesToIt)
{
    Window w;
    // A family the machine has, so that the panel can show it.
    w.load(rich({{"ab", {.font = font(QStringLiteral("DejaVu Serif"), 14, false, true)}}, {"cd", {}}}), 0, 2);
    w.view->openFontPanel();
    auto* panel = w.view->findChild<QFontDialog*>(QStringLiteral("fontPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->currentFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(panel->currentFont().italic());
    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPointSizeF(20);
    chosen.setBold(true);
    panel->setCurrentFont(chosen);
    panel->accept();
    EXPECT_EQ(w.body(), rich({{"ab", {.font = font(QStringLiteral("DejaVu Sans Mono"), 20, true)}}, {"cd", {}}}));
}

} // namespace
} // namespace quillmark::test
