#include "Expansion/Panels/FillInPanel.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillmark;
using quillmark::test::waitUntil;

namespace {

FillInFields fieldsOf(const QStringList& labels)
{
    FillInFields fields;
    for (const QString& label : labels)
        fields << FillInField::withLabel(label);
    return fields;
}

struct Outcome {
    int completions = 0;
    int cancellations = 0;
    FillInPanel::Values values;
};

FillInPanel* open(const QStringList& labels, Outcome& outcome)
{
    return FillInPanel::show(
        fieldsOf(labels),
        [&outcome](const FillInPanel::Values& values) {
            ++outcome.completions;
            outcome.values = values;
        },
        [&outcome] { ++outcome.cancellations; });
}

QWidget* focused(FillInPanel* panel)
{
    waitUntil([&] { return panel->isActiveWindow() && QApplication::focusWidget(); }, 5000);
    return QApplication::focusWidget();
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

TEST(FillInPanel, ReturnWalksTheFieldsAndSubmitsOnTheLast)
{
    Outcome outcome;
    FillInPanel* panel = open({"Name", "Day", "Place"}, outcome);
    ASSERT_EQ(focused(panel), panel->fieldEditor(0)) << "the first field has the focus";
    QTest::keyClicks(panel->fieldEditor(0), QStringLiteral("Ada"));
    QTest::keyClick(panel->fieldEditor(0), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), panel->fieldEditor(1));
    QTest::keyClick(panel->fieldEditor(1), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), panel->fieldEditor(2));
    EXPECT_EQ(outcome.completions, 0);
    QTest::keyClicks(panel->fieldEditor(2), QStringLiteral("Paris"));
    QTest::keyClick(panel->fieldEditor(2), Qt::Key_Return);
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.cancellations, 0);
    const FillInPanel::Values expected{{"Name", "Ada"}, {"Day", ""}, {"Place", "Paris"}};
    EXPECT_EQ(outcome.values, expected) << "an untouched field is present with the empty text";
    EXPECT_EQ(FillInPanel::current(), nullptr);
    flush();
}

TEST(FillInPanel, OneFieldSubmitsOnReturnAndControlReturnSubmitsFromAnywhere)
{
    {
        Outcome outcome;
        FillInPanel* panel = open({"Only"}, outcome);
        QTest::keyClicks(focused(panel), QStringLiteral("x"));
        QTest::keyClick(panel->fieldEditor(0), Qt::Key_Return);
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_EQ(outcome.values, (FillInPanel::Values{{"Only", "x"}}));
        flush();
    }
    {
        Outcome outcome;
        FillInPanel* panel = open({"A", "B", "C"}, outcome);
        QTest::keyClicks(focused(panel), QStringLiteral("first"));
        QTest::keyClick(panel->fieldEditor(0), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_EQ(outcome.values, (FillInPanel::Values{{"A", "first"}, {"B", ""}, {"C", ""}}));
        flush();
    }
}

TEST(FillInPanel, EveryDismissalCancelsOnceAndNeverCompletes)
{
    const std::vector<std::pair<const char*, std::function<void(FillInPanel*)>>> dismissals{
        {"Escape", [](FillInPanel* p) { QTest::keyClick(focused(p), Qt::Key_Escape); }},
        {"Cancel button", [](FillInPanel* p) { p->findChild<QPushButton*>("cancelButton")->click(); }},
        {"header close button", [](FillInPanel* p) { p->findChild<QToolButton*>("closeButton")->click(); }},
        {"window closed", [](FillInPanel* p) { p->close(); }},
    };
    for (const auto& [name, dismiss] : dismissals) {
        Outcome outcome;
        FillInPanel* panel = open({"Name"}, outcome);
        dismiss(panel);
        EXPECT_EQ(outcome.cancellations, 1) << name;
        EXPECT_EQ(outcome.completions, 0) << name;
        EXPECT_EQ(FillInPanel::current(), nullptr) << name;
        flush();
    }
}

TEST(FillInPanel, ShowingAnotherFormCancelsTheOpenOneFirst)
{
    Outcome first, second;
    QStringList order;
    FillInPanel::show(fieldsOf({"A"}), [&](const FillInPanel::Values&) { order << "first completed"; },
                      [&] { order << "first cancelled"; ++first.cancellations; });
    FillInPanel* next = FillInPanel::show(fieldsOf({"B"}), [&](const FillInPanel::Values&) { ++second.completions; },
                                          [&] { ++second.cancellations; });
    EXPECT_EQ(order, QStringList{"first cancelled"});
    EXPECT_EQ(FillInPanel::current(), next);
    next->complete({{"B", "b"}});
    next->cancel();
    next->complete({{"B", "again"}});
    EXPECT_EQ(second.completions, 1) << "each form calls one callback once";
    EXPECT_EQ(second.cancellations, 0);
    flush();
}

TEST(FillInPanel, TextsSizeAndEmptyList)
{
    Outcome outcome;
    FillInPanel* one = open({"Name"}, outcome);
    QStringList texts;
    for (auto* label : one->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Complete Snippet"));
    EXPECT_TRUE(texts.contains("Name")) << "labels are shown unchanged";
    EXPECT_EQ(one->findChild<QPushButton*>("cancelButton")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(one->findChild<QPushButton*>("insertButton")->text(), QStringLiteral("Insert"));
    EXPECT_TRUE(one->fieldEditor(0)->placeholderText().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return one->width() >= FillInPanel::kWidth; }, 5000));
    QCoreApplication::processEvents();
    const int oneHeight = one->height();
    one->cancel();
    flush();

    FillInPanel* four = open({"A", "B", "C", "D"}, outcome);
    QCoreApplication::processEvents();
    EXPECT_GE(four->width(), FillInPanel::kWidth);
    EXPECT_GT(four->height(), oneHeight) << "the height follows the number of fields";
    four->cancel();
    flush();

    Outcome empty;
    FillInPanel* none = open({}, empty);
    QCoreApplication::processEvents();
    EXPECT_EQ(none->fieldEditor(0), nullptr);
    none->findChild<QPushButton*>("insertButton")->click();
    EXPECT_EQ(empty.completions, 1);
    EXPECT_TRUE(empty.values.isEmpty());
    flush();
}
