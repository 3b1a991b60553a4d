// The editor's forms laid out in the default font and in a larger one: nothing is cut off, the
// labels end on one line, the fields and the headings start on one line.

#include "EditorFixture.h"

#include "Editor/CategoryEditorSheet.h"
#include "Editor/ConflictWarningRow.h"
#include "Editor/LabeledField.h"
#include "Editor/NewSnippetSheet.h"
#include "Editor/SnippetEditorView.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

struct Form {
    std::unique_ptr<QWidget> widget;
    QLabel* heading = nullptr;
    ConflictWarningRow* warning = nullptr;
};

// Seeded so that the abbreviation typed below collides with a snippet whose title is long.
struct FormCase {
    const char* name;
    std::function<Form(EditorFixture&)> build;
};

Form newSnippetSheet(EditorFixture& f)
{
    auto sheet = std::make_unique<NewSnippetSheet>(nullptr, NewSnippetSheet::Dependencies{*f.persistence, f.clock},
                                                   [](SnippetEntity*) {});
    sheet->show();
    QTest::keyClicks(sheet->abbreviationField(), "gre");
    QLabel* heading = sheet->findChild<QLabel*>(QStringLiteral("sheetHeading"));
    ConflictWarningRow* warning = sheet->conflictRow();
    return {std::move(sheet), heading, warning};
}

Form categorySheet(EditorFixture& f)
{
    auto sheet = std::make_unique<CategoryEditorSheet>(nullptr, CategoryEditorSheet::Dependencies{*f.persistence, f.clock}, [] {});
    sheet->show();
    QLabel* heading = sheet->findChild<QLabel*>(QStringLiteral("sheetHeading"));
    return {std::move(sheet), heading, nullptr};
}

Form editorPane(EditorFixture& f)
{
    SnippetEntity* mine = f.snippet(QStringLiteral("Mine"), QStringLiteral("x"), QStringLiteral("Body"));
    auto pane = std::make_unique<SnippetEditorView>(mine, f.editorState, f.editorDependencies(), [] {}, [](SnippetEntity*) {});
    pane->resize(560, 520);
    pane->show();
    pane->abbreviationField()->setText(QStringLiteral("gre"));
    ConflictWarningRow* warning = pane->conflictRow();
    return {std::move(pane), nullptr, warning};
}

QRect inForm(QWidget* widget, QWidget* form)
{
    return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
}

class FormLayout : public ::testing::TestWithParam<std::tuple<FormCase, int>> {};

TEST_P(FormLayout, NothingIsCutOffAndLabelsFieldsAndHeadingsLineUp)
{
    const auto& [formCase, pointSize] = GetParam();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
        ScopedFont font(pointSize ? ScopedFont::sized(pointSize) : QApplication::font());
        EditorFixture f;
        f.snippet(QStringLiteral("Greeting for new customers"), QStringLiteral("gr"), QStringLiteral("Hello"));
        Form form = formCase.build(f);
        QWidget* w = form.widget.get();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();

        const QList<LabeledField*> rows = w->findChildren<LabeledField*>();
        ASSERT_GE(rows.size(), 2);
        const int labelsEnd = inForm(rows.front()->label(), w).right();
        const int fieldsStart = inForm(rows.front()->content(), w).left();
        for (LabeledField* row : rows) {
            const QLabel* label = row->label();
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())) << "the label shows whole";
            EXPECT_EQ(inForm(row->label(), w).right(), labelsEnd);
            EXPECT_EQ(inForm(row->content(), w).left(), fieldsStart);
            EXPECT_TRUE(w->rect().contains(inForm(row, w))) << "the row lies inside the form";
        }
        if (form.heading) {
            EXPECT_EQ(inForm(form.heading, w).left(), fieldsStart) << "the heading starts where the fields do";
        }

        if (form.warning) {
            ASSERT_TRUE(form.warning->isVisible());
            QLabel* text = form.warning->textLabel();
            QPushButton* go = form.warning->goButton();
            const QRect row = form.warning->rect();
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every wrapped line of the warning shows";
            EXPECT_TRUE(row.contains(text->geometry()));
            EXPECT_GE(go->width(), go->sizeHint().width()) << "\"Go to snippet\" shows whole";
            EXPECT_TRUE(row.contains(go->geometry()));
            EXPECT_FALSE(text->geometry().intersects(go->geometry()));
            EXPECT_TRUE(w->rect().contains(inForm(form.warning, w)));
        }
        saveScreenshot(w, QStringLiteral("form-%1%2%3")
                              .arg(QString::fromLatin1(formCase.name), pointSize ? QStringLiteral("-%1pt").arg(pointSize) : QString(),
                                   dark ? QStringLiteral("-dark") : QString()));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FormLayout,
                         ::testing::Combine(::testing::Values(FormCase{"new-snippet-sheet", newSnippetSheet},
                                                              FormCase{"category-sheet", categorySheet},
                                                              FormCase{"editor-header", editorPane}),
                                            ::testing::Values(0, 13)),
                         [](const auto& info) {
                             const int size = std::get<1>(info.param);
                             std::string name = std::get<0>(info.param).name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + (size ? "_" + std::to_string(size) + "pt" : "_defaultFont");
                         });

} // namespace
} // namespace quillmark::test
