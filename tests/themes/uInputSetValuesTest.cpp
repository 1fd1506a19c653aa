/*
 * Checks the editor for values that are a comma-separated set of names. TickedSetItems turns the
 * text into one flag per list item, and AcceptSetItems joins the flagged items again and tells
 * whether the text changed. The window test runs the same round trip through check boxes, OK and
 * Cancel.
 */
#include "themes/uInputSetValues.h"

#include "platform/WideStrings.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
TWideStringList ItemsOf(const QStringList& L)
{
    TWideStringList Items;
    Items.AddStrings(L);
    return Items;
}
} // namespace

TEST(InputSetValues, ItemsAreTickedByWholeItemIgnoringCase)
{
    struct Case {
        QStringList Items;
        const char* Value;
        std::vector<bool> Ticked;
    };
    const Case Cases[] = {
        {{"A", "AB"}, "AB", {false, true}},  // no substring match
        {{"Left", "Top", "Right", "Bottom"}, " left ,Bottom", {true, false, false, true}},
        {{"Bold", "Italic"}, "", {false, false}},
        {{"Bold", "Italic"}, "Bold,,Italic", {true, true}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(TickedSetItems(ItemsOf(C.Items), QString::fromUtf8(C.Value)), C.Ticked);
    }
}

TEST(InputSetValues, OkJoinsInListOrderAndReportsChanges)
{
    const TWideStringList Items = ItemsOf({"A", "AB", "C"});
    QString Value = QStringLiteral("AB");
    // The joined text equals the old one, so the answer is false.
    EXPECT_FALSE(AcceptSetItems(Items, TickedSetItems(Items, Value), Value));
    EXPECT_EQ(Value, QStringLiteral("AB"));
    Value = QStringLiteral("c, a");
    // The text is rebuilt from the list, with its order and spelling: "c, a" becomes "A, C" and
    // counts as a change.
    EXPECT_TRUE(AcceptSetItems(Items, TickedSetItems(Items, Value), Value));
    EXPECT_EQ(Value, QStringLiteral("A, C"));
    EXPECT_TRUE(AcceptSetItems(Items, {false, false, false}, Value));
    EXPECT_EQ(Value, QString());
}

TEST(InputSetValues, WindowTicksRowsAndAnswersOkAndCancel)
{
    const TWideStringList Items = ItemsOf({"A", "AB", "C"});
    TformInputSetValues Form;
    QString Value = QStringLiteral("AB");
    // Execute blocks until the dialog closes, so the clicks are queued first and run inside its
    // event loop.
    QTimer::singleShot(0, &Form, [&Form] {
        EXPECT_EQ(Form.Ticks(), std::vector<bool>({false, true, false}));
        Form.vtValues->topLevelItem(2)->setCheckState(0, Qt::Checked);
        Form.btnOK->click();
    });
    EXPECT_TRUE(Form.Execute(Items, Value));
    EXPECT_EQ(Value, QStringLiteral("AB, C"));

    QTimer::singleShot(0, &Form, [&Form] {
        Form.vtValues->topLevelItem(0)->setCheckState(0, Qt::Checked);
        Form.btnCancel->click();
    });
    // The extra tick on A is dropped with Cancel, and Value keeps the text from the OK before.
    EXPECT_FALSE(Form.Execute(Items, Value));
    EXPECT_EQ(Value, QStringLiteral("AB, C"));
}
