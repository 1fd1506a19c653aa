// The key texts of the shortcut files: written in the class library's style, read in that
// style and in Qt's portable text.
#include "browser/input/ShortCutText.h"

#include <gtest/gtest.h>

// Checks the two functions that turn a key into its file text and back. The first test runs its
// cases in both directions, so a written text must read back as the same key. The second only
// reads, since it takes spellings that are never written, and texts that must give an empty key.
TEST(ShortCutTextTest, WritesModifiersInOrderAndShortKeyNames)
{
    // The bar key is written by name because "|" separates the fields of a shortcut file.
    const struct {
        QKeyCombination Key;
        const char16_t* Text;
    } Cases[] = {
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_G, u"Shift+Ctrl+G"},
        {Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Delete, u"Shift+Ctrl+Alt+Del"},
        {Qt::ControlModifier | Qt::Key_Backspace, u"Ctrl+BkSp"},
        {QKeyCombination(Qt::Key_Return), u"Enter"},
        {QKeyCombination(Qt::Key_Escape), u"Esc"},
        {Qt::ShiftModifier | Qt::Key_Insert, u"Shift+Ins"},
        {QKeyCombination(Qt::Key_PageUp), u"PgUp"},
        {QKeyCombination(Qt::Key_PageDown), u"PgDn"},
        {Qt::AltModifier | Qt::Key_Left, u"Alt+Left"},
        {QKeyCombination(Qt::Key_F5), u"F5"},
        {Qt::ControlModifier | Qt::Key_Bar, u"Ctrl+Bar"},
    };
    for (const auto& C : Cases) {
        const QString Text = QString::fromUtf16(C.Text);
        EXPECT_EQ(ShortCutFileText(QKeySequence(C.Key)), Text);
        EXPECT_EQ(ShortCutFromFileText(Text), QKeySequence(C.Key)) << Text.toStdString();
    }
    EXPECT_EQ(ShortCutFileText(QKeySequence()), QString());
}

TEST(ShortCutTextTest, ReadsPortableTextAndRefusesWhatIsNoKey)
{
    // "Ctrl++" is Ctrl with the plus key, while "Ctrl+" has no key after its modifier and is
    // refused. Two keys in a row are refused too.
    const struct {
        const char16_t* Text;
        QKeySequence Key;
    } Cases[] = {
        {u"Ctrl+Shift+G", QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_G)},
        {u"Backspace", QKeySequence(Qt::Key_Backspace)},
        {u"Return", QKeySequence(Qt::Key_Return)},
        {u"ctrl+f2", QKeySequence(Qt::ControlModifier | Qt::Key_F2)},
        {u" Alt + Home ", QKeySequence(Qt::AltModifier | Qt::Key_Home)},
        {u"Ctrl++", QKeySequence(Qt::ControlModifier | Qt::Key_Plus)},
        {u"", QKeySequence()},
        {u"Hyper+A", QKeySequence()},
        {u"Ctrl+", QKeySequence()},
        {u"NoSuchKey", QKeySequence()},
        {u"Ctrl+A, Ctrl+B", QKeySequence()},
        {u"Ctrl+|", QKeySequence()},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ShortCutFromFileText(QString::fromUtf16(C.Text)), C.Key) << QString::fromUtf16(C.Text).toStdString();
}
