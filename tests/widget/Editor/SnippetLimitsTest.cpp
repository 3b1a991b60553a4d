// What a snippet can carry is what a restore of its own backup and another computer's import take:
// the editor and the new-snippet sheet store nothing over it, and say why at the field.
#include "EditorFixture.h"

#include "Editor/NewSnippetSheet.h"
#include "Editor/PlainTextView.h"
#include "Editor/SnippetEditorView.h"
#include "Foundation/SnippetLimits.h"
#include "Store/SnippetEntity.h"
#include "Widgets/MiddleElidedLabel.h"
#include "support/LayoutChecks.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

const QString tooLong = QStringLiteral("An abbreviation can be at most 100 characters long: no typing could ever complete a longer one.");
const QString control = QStringLiteral(
    "An abbreviation cannot hold a line break, a tab or another control character: no typing could ever complete it.");

// `bytes` bytes of UTF-8 in `letter`, in short lines: a text view lays out one long line slowly.
QString bodyOf(qsizetype bytes, QChar letter)
{
    const qsizetype letterBytes = QString(letter).toUtf8().size();
    QString line(63, letter);
    line += QLatin1Char('\n');
    const qsizetype lineBytes = 63 * letterBytes + 1;
    QString body = line.repeated(bytes / lineBytes);
    body += QString((bytes % lineBytes) / letterBytes, letter);
    return body;
}

// The stored row of `snippet`, read past the controller.
QVariantMap storedRow(EditorFixture& f, const SnippetEntity* snippet)
{
    for (const QVariantMap& row : f.storedRows(QStringLiteral("SnippetEntity")))
        if (QUuid(row["id"].toString()) == snippet->id())
            return row;
    ADD_FAILURE() << "not stored";
    return {};
}

struct AbbreviationCase {
    const char* what;
    QString typed;
    QString message; // empty: it can be stored
};

std::vector<AbbreviationCase> abbreviationCases()
{
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD"); // one character of two code points
    return {
        {"an ordinary one", QStringLiteral("mre"), {}},
        {"100 characters, one of several code points", QString(99, QLatin1Char('a')) + thumb, {}},
        {"101 characters", QString(101, QLatin1Char('a')), tooLong},
        {"a line break inside", QStringLiteral("ab\ncd"), control},
        {"only a line break", QStringLiteral("\n"), control},
        {"a NUL", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), control},
    };
}

TEST(NewSnippetSheetLimits, AnAbbreviationThatCanNeverBeTypedKeepsCreateOffAndSaysWhyUnderTheField)
{
    for (const AbbreviationCase& c : abbreviationCases()) {
        SCOPED_TRACE(c.what);
        EditorFixture f;
        NewSnippetSheet sheet(nullptr, {*f.persistence, f.clock}, {});
        sheet.show();
        sheet.abbreviationField()->setText(c.typed);
        EXPECT_EQ(sheet.createButton()->isEnabled(), c.message.isEmpty());
        EXPECT_EQ(sheet.abbreviationLimitLine()->isVisible(), !c.message.isEmpty());
        EXPECT_EQ(sheet.abbreviationLimitLine()->text(), c.message);
        // The message takes its room: the sheet grows to show it whole.
        EXPECT_GE(sheet.height(), sheet.layout()->totalHeightForWidth(NewSnippetSheet::width));
        const size_t before = f.storedRows(QStringLiteral("SnippetEntity")).size();
        sheet.create();
        EXPECT_EQ(f.storedRows(QStringLiteral("SnippetEntity")).size(), before + (c.message.isEmpty() ? 1u : 0u));
    }
    // Spaces and tabs around it are trimmed before it is judged, as before it is stored.
    EditorFixture f;
    NewSnippetSheet sheet(nullptr, {*f.persistence, f.clock}, {});
    sheet.abbreviationField()->setText(QStringLiteral("\t mre \t"));
    EXPECT_TRUE(sheet.createButton()->isEnabled());
    EXPECT_TRUE(sheet.abbreviationLimitLine()->isHidden());
}

TEST(NewSnippetSheetLimits, TheReasonIsShownInTheDefaultAndADarkPalette)
{
    for (const auto& [name, palette] : {std::pair{"default", QApplication::palette()}, std::pair{"dark", ScopedPalette::dark()}}) {
        ScopedPalette scoped(palette);
        EditorFixture f;
        NewSnippetSheet sheet(nullptr, {*f.persistence, f.clock}, {});
        sheet.show();
        sheet.abbreviationField()->setText(QString(120, QLatin1Char('a')));
        saveScreenshot(&sheet, QStringLiteral("new-snippet-sheet-abbreviation-too-long-%1").arg(QLatin1String(name)));
        EXPECT_TRUE(sheet.abbreviationLimitLine()->isVisible());
    }
}

// What the editor's Save writes is judged first: over the limits nothing is stored, the pane stays
// dirty, the reason stands under the field; once the field fits, Save stores it.
TEST(SnippetEditorViewLimits, SaveStoresNothingOverTheLimitsAndSaysWhyAtTheField)
{
    struct Case {
        const char* what;
        QString abbreviation;
        QString body;
        QString abbreviationMessage;
        QString bodyMessage;
    };
    const qsizetype limit = SnippetLimits::kBodyBytes;
    std::vector<Case> cases;
    for (const AbbreviationCase& c : abbreviationCases())
        cases.push_back({c.what, c.typed, QStringLiteral("Dear team"), c.message, {}});
    cases.push_back({"a body of exactly the limit", QStringLiteral("mre"), bodyOf(limit, QLatin1Char('b')), {}, {}});
    cases.push_back({"a body one byte over", QStringLiteral("mre"), bodyOf(limit + 1, QLatin1Char('b')), {},
                     QStringLiteral("A snippet's text can be at most 1 MB; this one is 1.1 MB.")});
    cases.push_back({"a body of two-byte letters over", QStringLiteral("mre"), bodyOf(2 * limit, QChar(0xE9)), {},
                     QStringLiteral("A snippet's text can be at most 1 MB; this one is 2.0 MB.")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorFixture f;
        SnippetEntity* snippet = f.snippet(QStringLiteral("Report"), QStringLiteral("old"), QStringLiteral("old body"));
        Pane pane(f, snippet);
        pane->abbreviationField()->setText(c.abbreviation);
        emit pane->abbreviationField()->textEdited(c.abbreviation);
        pane->plainTextView()->selectAll();
        pane->plainTextView()->insertPlainText(c.body);
        pane->save();

        const bool refused = !c.abbreviationMessage.isEmpty() || !c.bodyMessage.isEmpty();
        const QVariantMap stored = storedRow(f, snippet);
        EXPECT_EQ(stored["abbreviation"].toString(), refused ? QStringLiteral("old") : c.abbreviation);
        EXPECT_EQ(stored["expandedText"].toString(), refused ? QStringLiteral("old body") : c.body);
        EXPECT_EQ(pane->isDirty(), refused);
        EXPECT_EQ(f.editorState.isDirty(), refused);
        EXPECT_EQ(pane->abbreviationLimitLine()->isVisible(), !c.abbreviationMessage.isEmpty());
        EXPECT_EQ(pane->abbreviationLimitLine()->text(), c.abbreviationMessage);
        EXPECT_EQ(pane->abbreviationCaption()->isVisible(), c.abbreviationMessage.isEmpty())
            << "an abbreviation that cannot be stored is not said to expand";
        EXPECT_EQ(pane->bodyLimitLine()->isVisible(), !c.bodyMessage.isEmpty());
        EXPECT_EQ(pane->bodyLimitLine()->text(), c.bodyMessage);
        if (!refused)
            continue;
        // Mended, the same pane saves, and the reason goes.
        pane->abbreviationField()->setText(QStringLiteral("mre"));
        emit pane->abbreviationField()->textEdited(QStringLiteral("mre"));
        pane->plainTextView()->selectAll();
        pane->plainTextView()->insertPlainText(QStringLiteral("new body"));
        pane->save();
        EXPECT_FALSE(pane->isDirty());
        EXPECT_EQ(storedRow(f, snippet)["abbreviation"].toString(), QStringLiteral("mre"));
        EXPECT_TRUE(pane->abbreviationLimitLine()->isHidden());
        EXPECT_TRUE(pane->bodyLimitLine()->isHidden());
        EXPECT_TRUE(pane->abbreviationCaption()->isVisible());
    }
}

TEST(SnippetEditorViewLimits, TheReasonsAreShownInTheDefaultAndADarkPalette)
{
    for (const auto& [name, palette] : {std::pair{"default", QApplication::palette()}, std::pair{"dark", ScopedPalette::dark()}}) {
        ScopedPalette scoped(palette);
        EditorFixture f;
        Pane pane(f, f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("Dear team")));
        pane->resize(720, 560);
        pane->show();
        pane->abbreviationField()->setText(QStringLiteral("two\nlines"));
        pane->plainTextView()->insertPlainText(bodyOf(SnippetLimits::kBodyBytes + 1, QLatin1Char('b')));
        saveScreenshot(pane.view.get(), QStringLiteral("snippet-editor-over-the-limits-%1").arg(QLatin1String(name)));
        EXPECT_TRUE(pane->abbreviationLimitLine()->isVisible());
        EXPECT_TRUE(pane->bodyLimitLine()->isVisible());
    }
}

// A refused abbreviation at a larger font, as loaded and as typed: the reason stands whole under the
// field, and nothing beside the field says the snippet expands.
TEST(SnippetEditorViewLimits, ARefusedAbbreviationIsNotSaidToExpand)
{
    ScopedFont font(ScopedFont::scaled(1.5));
    for (const auto& [name, palette] : {std::pair{"default", QApplication::palette()}, std::pair{"dark", ScopedPalette::darker()}}) {
        SCOPED_TRACE(name);
        ScopedPalette scoped(palette);
        EditorFixture f;
        // Stored before the limit was checked, or by another computer's older version.
        Pane pane(f, f.snippet(QStringLiteral("Report"), QString(101, QLatin1Char('a')), QStringLiteral("Dear team")));
        pane->resize(720, 560);
        pane->show();
        QApplication::processEvents();
        EXPECT_TRUE(pane->abbreviationLimitLine()->isVisible()) << "as loaded";
        EXPECT_FALSE(pane->abbreviationCaption()->isVisible()) << "as loaded";
        pane->abbreviationField()->setText(QStringLiteral("mre"));
        EXPECT_TRUE(pane->abbreviationCaption()->isVisible());
        QTest::keyClicks(pane->abbreviationField(), QString(98, QLatin1Char('b')));
        QApplication::processEvents();
        EXPECT_TRUE(pane->abbreviationLimitLine()->isVisible()) << "as typed";
        EXPECT_FALSE(pane->abbreviationCaption()->isVisible()) << "as typed";
        const QStringList faults = layoutFaults(pane.view.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        saveScreenshot(pane.view.get(), QStringLiteral("snippet-editor-abbreviation-refused-larger-font-%1").arg(QLatin1String(name)));
    }
}

} // namespace
} // namespace quillmark::test
