// also at twice the scale
// The editor's sheets and its link panel at the desktop's font and at one half as large again, in
// a light and a dark palette: nothing is cut, no text is cut short, every control shows the
// keyboard's focus, and a sheet is as tall as its content each time, however often a warning has
// come and gone.

#include "EditorFixture.h"

#include "Editor/AIOnboardingView.h"
#include "Editor/CategoryEditorSheet.h"
#include "Editor/ConflictWarningRow.h"
#include "Editor/HyperlinkPanel.h"
#include "Editor/LabeledField.h"
#include "Editor/NewSnippetSheet.h"
#include "Editor/RichEditorPane.h"
#include "Editor/RichTextEditorView.h"
#include "support/FocusChecks.h"
#include "support/LayoutChecks.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

struct Look {
    const char* name;
    double fontScale;
    bool dark;
};

const Look kLooks[] = {{"default", 1.0, false}, {"default-dark", 1.0, true}, {"larger-font", 1.5, false}, {"larger-font-dark", 1.5, true}};

class SheetLayout : public ::testing::TestWithParam<Look> {
protected:
    SheetLayout()
        : m_palette(GetParam().dark ? ScopedPalette::dark() : QApplication::palette()), m_font(ScopedFont::scaled(GetParam().fontScale))
    {
        f.snippet(QStringLiteral("Signature for the support team's replies"), QStringLiteral(";si"), QStringLiteral("Regards"));
    }

    void expectWhole(QWidget* window, const QString& shot)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        const QStringList faults = layoutFaults(window);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        saveScreenshot(window, QStringLiteral("layout-%1-%2").arg(shot, QLatin1String(GetParam().name)));
        const QStringList unfocused = focusFaults(window);
        EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
    }

    std::unique_ptr<NewSnippetSheet> newSnippetSheet()
    {
        auto sheet = std::make_unique<NewSnippetSheet>(nullptr, NewSnippetSheet::Dependencies{*f.persistence, f.clock},
                                                       [](SnippetEntity*) {});
        sheet->show();
        return sheet;
    }

    ScopedPalette m_palette;
    ScopedFont m_font;
    EditorFixture f;
};

// Each label beside its field, level with the field's first line.
void expectLabelsBesideTheirFields(QWidget* sheet)
{
    for (LabeledField* row : sheet->findChildren<LabeledField*>()) {
        SCOPED_TRACE(row->label()->text().toStdString());
        const QRect label(row->label()->mapTo(sheet, QPoint(0, 0)), row->label()->size());
        const QRect field(row->content()->mapTo(sheet, QPoint(0, 0)), row->content()->size());
        EXPECT_LT(label.right(), field.left()) << "the label is beside its field, not above it";
        EXPECT_EQ(label.top(), field.top());
    }
}

TEST_P(SheetLayout, NewSnippetSheetFitsItsContentEachTimeAWarningComesAndGoes)
{
    auto plain = newSnippetSheet();
    // "Create" can be pressed.
    QTest::keyClicks(plain->titleField(), "Address");
    QTest::keyClicks(plain->abbreviationField(), ";addr");
    expectWhole(plain.get(), QStringLiteral("new-snippet-sheet"));
    expectLabelsBesideTheirFields(plain.get());
    // As after a press of Tab.
    plain->setAttribute(Qt::WA_KeyboardFocusChange);
    for (QWidget* control : QList<QWidget*>{plain->createButton(), plain->newCategoryButton()}) {
        control->setFocus(Qt::TabFocusReason);
        saveScreenshot(plain.get(), QStringLiteral("focus-new-snippet-%1-%2").arg(control->objectName(), QLatin1String(GetParam().name)));
    }
    const int fittedHeight = plain->height();
    plain.reset();

    auto sheet = newSnippetSheet();
    QTest::keyClicks(sheet->abbreviationField(), ";si");
    ASSERT_TRUE(sheet->conflictRow()->isVisible());
    expectWhole(sheet.get(), QStringLiteral("new-snippet-sheet-warning"));
    expectLabelsBesideTheirFields(sheet.get());
    EXPECT_GT(sheet->height(), fittedHeight) << "the warning takes room";

    sheet->abbreviationField()->clear();
    QTest::keyClicks(sheet->abbreviationField(), ";addr");
    QApplication::processEvents();
    EXPECT_FALSE(sheet->conflictRow()->isVisible());
    EXPECT_EQ(sheet->height(), fittedHeight) << "the room goes with the warning";
    expectLabelsBesideTheirFields(sheet.get());
    sheet.reset();

    auto later = newSnippetSheet();
    QTest::keyClicks(later->abbreviationField(), ";addr");
    QApplication::processEvents();
    EXPECT_EQ(later->height(), fittedHeight) << "a later opening is the size of the first";
    expectLabelsBesideTheirFields(later.get());
}

TEST_P(SheetLayout, CategorySheetShowsWhole)
{
    CategoryEditorSheet sheet(nullptr, CategoryEditorSheet::Dependencies{*f.persistence, f.clock}, [] {});
    sheet.show();
    expectWhole(&sheet, QStringLiteral("category-sheet"));
    expectLabelsBesideTheirFields(&sheet);
}

TEST_P(SheetLayout, AISetUpSheetShowsWhole)
{
    AIOnboardingView sheet([] {}, *f.ai);
    sheet.show();
    expectWhole(&sheet, QStringLiteral("ai-setup-sheet"));
}

// A short address such as "mailto:ann@example.com" shows whole in the link panel, start included.
TEST_P(SheetLayout, TheLinkPanelShowsAWholeAddress)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new RichEditorPane(&window);
    layout->addWidget(pane);
    window.resize(560, 320);
    window.show();
    pane->editor()->setAttributedText(AttributedText(QStringLiteral("write to Ann")));
    pane->openLinkPanel();
    QLineEdit* field = pane->linkPanel()->field();
    const QString address = QStringLiteral("mailto:ann@example.com");
    field->setText(address);
    field->setCursorPosition(address.size()); // typed: the cursor at the end
    expectWhole(&window, QStringLiteral("link-panel"));
    const int textRoom = field->contentsRect().width() - 2 * 4; // the field's own text margins
    EXPECT_GE(textRoom, field->fontMetrics().horizontalAdvance(address)) << "the start of the address is not scrolled away";
}

INSTANTIATE_TEST_SUITE_P(Looks, SheetLayout, ::testing::ValuesIn(kLooks), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace
} // namespace quillmark::test
