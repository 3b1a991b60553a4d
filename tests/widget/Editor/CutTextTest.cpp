// A text the editor's windows shorten to fit (an AI provider's description, a field's prompt) can
// be read whole in its tool tip; one that fits has none. The macro picker's examples are never cut.

#include "EditorFixture.h"

#include "Editor/AIOnboardingView.h"
#include "Editor/EditorBody.h"
#include "Editor/MacroPicker.h"
#include "Editor/SnippetEditorView.h"
#include "Widgets/PlaceholderToolTip.h"
#include "support/ScopedFont.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

namespace quillmark::test {
namespace {

// The painted rows of a list of choices: every tool tip is the row's whole text, the rows whose
// text starts with `cut` (too long for the row, when given) have one, and the rows whose text and whatever
// else the row shows beside it (`beside`, in the row's font) leave room to spare have none.
void expectToolTipsOnCutRows(const QList<QAbstractButton*>& rows, const std::function<QString(QAbstractButton*)>& wholeText,
                             const QString& cut)
{
    bool sawCut = false;
    for (QAbstractButton* row : rows) {
        row->grab(); // a row finds out what it cuts as it paints
        const QString text = wholeText(row);
        const QStringList tips = row->toolTip().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& tip : tips)
            EXPECT_TRUE(tip == text || tip == row->text()) << tip.toStdString() << " is no text of the row";
        if (!cut.isEmpty() && text.startsWith(cut)) {
            sawCut = true;
            EXPECT_TRUE(tips.contains(text)) << text.toStdString() << " is cut";
        }
        const QString beside = row->property("macro").toString();
        const QFontMetrics metrics = row->fontMetrics();
        if (metrics.horizontalAdvance(text) + metrics.horizontalAdvance(beside) + 60 < row->width()) {
            EXPECT_FALSE(tips.contains(text)) << text.toStdString() << " shows whole";
        }
    }
    EXPECT_TRUE(cut.isEmpty() || sawCut) << "a row starting " << cut.toStdString();
}

class CutText : public ::testing::TestWithParam<double> {};

// The macro picker grows to show even the longest date whole: no example of it is cut.
TEST_P(CutText, TheMacroPickersLongestDateExamplesShowWhole)
{
    ScopedFont font(ScopedFont::scaled(GetParam()));
    EditorFixture f;
    // A day with a long name in a month with a long name.
    f.clock.set(QDateTime(QDate(2025, 12, 27), QTime(9, 1), Qt::UTC));
    Pane pane(f, f.snippet(QStringLiteral("Mine"), QStringLiteral("xsig"), QStringLiteral("Hello ")));
    pane->body()->macroButton()->click();
    MacroPicker* picker = pane->body()->macroPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    QApplication::processEvents();
    expectToolTipsOnCutRows(picker->macroRows(), [](QAbstractButton* row) { return row->text(); }, QString());
    for (QAbstractButton* row : picker->macroRows())
        EXPECT_TRUE(row->toolTip().isEmpty()) << row->text().toStdString() << " is cut";
}

TEST_P(CutText, TheAIProvidersDescriptionsShowWholeInTheirToolTips)
{
    ScopedFont font(ScopedFont::scaled(GetParam()));
    EditorFixture f;
    AIOnboardingView view([] {}, *f.ai, [](const QUrl&) {});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.getStartedButton(), Qt::LeftButton);
    QApplication::processEvents();
    const QList<AIProvider> providers = AIOnboardingView::offeredProviders();
    const QList<QAbstractButton*> rows = view.providerRows();
    ASSERT_EQ(rows.size(), providers.size());
    expectToolTipsOnCutRows(
        rows, [&](QAbstractButton* row) { return AIOnboardingView::providerDescription(providers[rows.indexOf(row)]); },
        // At the desktop's font the descriptions may all fit; at the larger one this one does not.
        GetParam() > 1 ? QStringLiteral("GPT-4o mini") : QString());
}

INSTANTIATE_TEST_SUITE_P(Fonts, CutText, ::testing::Values(1.0, 1.5),
                         [](const auto& info) { return info.param > 1 ? std::string("LargerFont") : std::string("DesktopFont"); });

// A field narrower than its prompt shows the prompt whole when hovered while it is empty.
TEST(CutText, AFieldsPromptShowsWholeInAToolTipWhileItIsCut)
{
    struct Case {
        const char* name;
        int width;
        QString typed;
        bool tip;
    };
    const Case cases[] = {{"narrow and empty", 90, {}, true}, {"wide and empty", 400, {}, false}, {"narrow with text", 90, QStringLiteral("Hi"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* field = new QLineEdit(&window);
        field->setPlaceholderText(QStringLiteral("e.g. Monthly Report Email"));
        PlaceholderToolTip::install(field);
        field->setText(c.typed);
        field->setFixedWidth(c.width);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QToolTip::hideText();
        ASSERT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = field->rect().center();
        QHelpEvent hover(QEvent::ToolTip, at, field->mapToGlobal(at));
        QApplication::sendEvent(field, &hover);
        if (c.tip)
            EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("e.g. Monthly Report Email"); }));
        else
            EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == QStringLiteral("e.g. Monthly Report Email"));
        QToolTip::hideText();
    }
}

// The editor's title field carries it: squeezed (a narrow window, a large font), its prompt is
// cut and shows whole when hovered.
TEST(CutText, TheEditorsTitlePromptShowsWholeWhenTheFieldIsSqueezed)
{
    EditorFixture f;
    Pane pane(f, f.snippet(QString(), QStringLiteral("mre"), QStringLiteral("Body")));
    QLineEdit* title = pane->titleField();
    title->clear();
    title->setFixedWidth(120);
    QApplication::processEvents();
    ASSERT_TRUE(PlaceholderToolTip::isCut(title));
    QToolTip::hideText();
    const QPoint at = title->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, title->mapToGlobal(at));
    QApplication::sendEvent(title, &hover);
    EXPECT_TRUE(waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == title->placeholderText(); }));
    QToolTip::hideText();
}

} // namespace
} // namespace quillmark::test
