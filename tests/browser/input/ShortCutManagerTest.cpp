// The shortcut and gesture table and its file form.
#include "browser/input/ShortCutManager.h"
#include "browser/input/MouseGestureManager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace {

// Checks the table that gives window actions their shortcuts and mouse gestures, and the text file
// that holds it. The fixture makes six actions and builds the table's items from them. The tests
// edit items, not the actions, and compare what comes out of saving, loading, look-ups, Revert and
// Apply. An item holds a current and an applied value: loading sets both, Revert returns to the
// applied one, and Apply hands the current one to the actions. The helpers here turn strings into
// UTF-16 file bytes and back, so the file tests can state whole files as text.
QByteArray Utf16File(const QString& Text)
{
    // The length is given because the two bytes are a byte order mark, low byte first, and the
    // loop must write in that same order. U+2190 becomes 90 21.
    QByteArray B("\xFF\xFE", 2);
    for (QChar C : Text) {
        B.append(char(C.unicode() & 0xFF));
        B.append(char(C.unicode() >> 8));
    }
    return B;
}

QString FromUtf16File(const QByteArray& B)
{
    EXPECT_TRUE(B.startsWith("\xFF\xFE"));
    // Skips the two mark bytes and halves the rest: 10 bytes give (10 - 2) / 2 = 4 characters.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(B.constData() + 2), (B.size() - 2) / 2);
}

class ShortCutManagerTest : public ::testing::Test {
protected:
    // Commands of the window (their tags from the command table), listed out of name order,
    // and two actions of another list that carry their own tags.
    void SetUp() override
    {
        Add(u"actionBrowserForward"_qs, u"次に進む(&O)"_qs, QKeySequence(Qt::AltModifier | Qt::Key_Right));
        Add(u"actionBrowserBack"_qs, u"前に戻る(&B)"_qs, QKeySequence(Qt::AltModifier | Qt::Key_Left));
        Add(u"actionEditCopy"_qs, u"コピー(&C)"_qs, QKeySequence());
        Add(u"actionBrowserGo"_qs, u"移動"_qs, QKeySequence());  // tag 0: takes no part
        Add(u"actionGestureOnly"_qs, u"G"_qs, QKeySequence(Qt::Key_F9), 0x20000000u, u"Other"_qs);
        Add(u"actionOtherBoth"_qs, u"O"_qs, QKeySequence(), 0x30000000u, u"Other"_qs);
        // Has to come after the Add calls, since the items are made from the list as it stands
        // now.
        Table.BuildItems({List});
    }
    // Without a Tag neither property is set, so the action depends on its name being known to the
    // command table. With one, both Tag and Category are set on the action itself.
    QAction* Add(const QString& Name, const QString& Caption, const QKeySequence& Key, QVariant Tag = {},
                 const QString& Category = {})
    {
        auto A = std::make_unique<QAction>(Caption);
        A->setObjectName(Name);
        A->setShortcut(Key);
        if (Tag.isValid()) {
            A->setProperty("Tag", Tag);
            A->setProperty("Category", Category);
        }
        List.append(A.get());
        Owned.push_back(std::move(A));
        // A has been moved from by now, so the pointer is taken from the list.
        return List.back();
    }
    QAction* Named(const QString& Name) const
    {
        for (QAction* A : List)
            if (A->objectName() == Name)
                return A;
        return nullptr;
    }
    // Only for actions that have an item: the result of FindByAction is dereferenced unchecked,
    // and it is null for actionBrowserGo.
    TActionItem& Item(const QString& Name) { return *Table.FindByAction(Named(Name)); }

    // Owns the actions, while List holds plain pointers to them. Declared first, it is destroyed
    // last, after the table and the list that refer to the actions.
    std::vector<std::unique_ptr<QAction>> Owned;
    TActionList List;
    TShortCutManager Table;
};

// A gesture is a string with one character per stroke, so left then up is a string of length two.
QString Gesture(std::initializer_list<char16_t> C)
{
    QString S;
    for (char16_t X : C)
        S.append(QChar(X));
    return S;
}

}  // namespace

TEST_F(ShortCutManagerTest, ItemsAreTheTakingPartActions)
{
    // Six actions were added and actionBrowserGo drops out, which leaves five.
    EXPECT_EQ(Table.Items().size(), 5u);
    EXPECT_EQ(Table.FindByAction(Named(u"actionBrowserGo"_qs)), nullptr);
    EXPECT_EQ(Item(u"actionBrowserBack"_qs).ShortCut, QKeySequence(Qt::AltModifier | Qt::Key_Left));
    EXPECT_EQ(Item(u"actionBrowserBack"_qs).AppliedShortCut, Item(u"actionBrowserBack"_qs).ShortCut);
}

// The file form: categories ascending with their header, names ascending in each whatever the
// list order, the caption as it is, gestures by name with commas or "(none)".
TEST_F(ShortCutManagerTest, SavesTheFileForm)
{
    Item(u"actionBrowserBack"_qs).Gesture = Gesture({gcLeft, gcUp});
    Item(u"actionOtherBoth"_qs).ShortCut = QKeySequence(Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_BracketLeft);
    // The header line starts with "//" like a comment, so the reader can pass over it when the
    // file is loaded again.
    const QString Rule = u"//"_qs + QString(60, u'=') + u' ';
    // An empty shortcut leaves its field blank while an empty gesture is written "(none)", as the
    // actionEditCopy line shows. Back comes before Forward here although SetUp adds them the other
    // way round.
    const QString Expected = Rule + u"Browser\r\n"_qs +
                             u"前に戻る(&B) | actionBrowserBack | Alt+Left | ←,↑\r\n"_qs +
                             u"次に進む(&O) | actionBrowserForward | Alt+Right | (none)\r\n"_qs + u"\r\n"_qs +
                             Rule + u"Edit\r\n"_qs + u"コピー(&C) | actionEditCopy |  | (none)\r\n"_qs + u"\r\n"_qs +
                             Rule + u"Other\r\n"_qs + u"G | actionGestureOnly | F9 | (none)\r\n"_qs +
                             u"O | actionOtherBoth | Shift+Ctrl+[ | (none)\r\n"_qs + u"\r\n"_qs;
    EXPECT_EQ(FromUtf16File(Table.SaveToBytes()), Expected);

    QTemporaryDir Dir;
    const QString File = Dir.filePath(u"ShortCut.ini"_qs);
    Table.SaveToFile(File);
    TShortCutManager Again;
    // Starts again from the actions, which never received the edits above because Apply was not
    // called. The gesture of Back and the key of actionOtherBoth can therefore only come from the
    // file.
    Again.BuildItems({List});
    Again.LoadFromFile(File);
    // Comparing by index works because both tables were built from the same list.
    for (size_t I = 0; I < Table.Items().size(); ++I) {
        EXPECT_EQ(Again.Items()[I].ShortCut, Table.Items()[I].ShortCut) << I;
        EXPECT_EQ(Again.Items()[I].Gesture, Table.Items()[I].Gesture) << I;
    }
    EXPECT_EQ(Again.SaveToBytes(), Table.SaveToBytes());
}

// Hand edits read as far as they make sense; nothing raises.
TEST_F(ShortCutManagerTest, ReadsHandEditedLines)
{
    // The fields are caption, action name, shortcut and gesture. The name alone finds the item:
    // captions such as "x" match nothing, and missing blanks around the name do no harm. The
    // comment, the blank line, the line of two fields and the unknown action change no item.
    const QString Text = u"// a comment\r\n"
                         u"\r\n"
                         u"any | actionBrowserBack | - | ←\r\n"
                         u"two | fields\r\n"
                         u"x | actionBrowserForward | Ctrl+Shift+F\r\n"
                         u"x | actionEditCopy | Ctrl+Ins | ↑\r\n"
                         u"x | actionGestureOnly | Ctrl+Q | ↓,WheelClick\r\n"
                         u"x | actionNoSuchAction | Ctrl+W | ↓\r\n"
                         u"x |actionOtherBoth| Nonsense+9 | ↑, Jump\r\n"_qs;
    Table.LoadFromBytes(Utf16File(Text));
    // This reference is read again after the later loads, so loading must change the items in
    // place and not rebuild them.
    const auto& Back = Item(u"actionBrowserBack"_qs);
    EXPECT_EQ(Back.ShortCut, QKeySequence(Qt::AltModifier | Qt::Key_Left)) << "\"-\" keeps the shortcut";
    EXPECT_EQ(Back.Gesture, Gesture({gcLeft}));
    EXPECT_EQ(Item(u"actionBrowserForward"_qs).ShortCut, QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_F));
    EXPECT_EQ(Item(u"actionBrowserForward"_qs).Gesture, QString()) << "three fields set the shortcut only";
    EXPECT_EQ(Item(u"actionEditCopy"_qs).ShortCut, QKeySequence(Qt::ControlModifier | Qt::Key_Insert));
    EXPECT_EQ(Item(u"actionEditCopy"_qs).Gesture, QString()) << "its tag allows no gesture";
    EXPECT_EQ(Item(u"actionGestureOnly"_qs).ShortCut, QKeySequence(Qt::Key_F9)) << "its tag allows no shortcut";
    EXPECT_EQ(Item(u"actionGestureOnly"_qs).Gesture, Gesture({gcDown, gcWheelClick}));
    EXPECT_EQ(Item(u"actionOtherBoth"_qs).ShortCut, QKeySequence()) << "an unreadable key reads as none";
    // The known first stroke is dropped as well, so a half-read gesture can't answer to a shorter
    // movement.
    EXPECT_EQ(Item(u"actionOtherBoth"_qs).Gesture, QString()) << "an unknown name empties the gesture";
    EXPECT_FALSE(Table.Modified()) << "what is read is applied";

    // A file without a mark, in UTF-8 with one, and "(none)" clearing both.
    Table.LoadFromBytes(QByteArray("\xEF\xBB\xBFx | actionBrowserBack | (none) | (none)\n"));
    // "(none)" clears the key, unlike the "-" above that kept it.
    EXPECT_EQ(Back.ShortCut, QKeySequence());
    EXPECT_EQ(Back.Gesture, QString());
    Table.LoadFromBytes(QByteArray("x | actionBrowserBack | Alt+B\n"));
    EXPECT_EQ(Back.ShortCut, QKeySequence(Qt::AltModifier | Qt::Key_B));
}

TEST_F(ShortCutManagerTest, ModifiedApplyRevertAndLookUps)
{
    auto& Back = Item(u"actionBrowserBack"_qs);
    // The item is edited directly and no method is told, so Modified has to find the difference by
    // comparing with the applied values.
    Back.Gesture = Gesture({gcRight, gcDown});
    Back.ShortCut = QKeySequence(Qt::ControlModifier | Qt::Key_K);
    EXPECT_TRUE(Table.Modified());
    // Edited gestures are found at once, before any Apply.
    EXPECT_EQ(Table.FindByGesture(Gesture({gcRight, gcDown})), Named(u"actionBrowserBack"_qs));
    // The whole gesture must match: right alone does not find right, down.
    EXPECT_EQ(Table.FindByGesture(Gesture({gcRight})), nullptr);
    // The other four items have an empty gesture, yet an empty search must not return one of them.
    EXPECT_EQ(Table.FindByGesture(QString()), nullptr);
    EXPECT_EQ(Table.FindByShortCut(QKeySequence(Qt::ControlModifier | Qt::Key_K)), Named(u"actionBrowserBack"_qs));
    // The second argument is an action to leave out, which lets a caller ask whether some other
    // action holds the key.
    EXPECT_EQ(Table.FindByShortCut(QKeySequence(Qt::ControlModifier | Qt::Key_K), Named(u"actionBrowserBack"_qs)), nullptr);

    Table.Revert();
    EXPECT_FALSE(Table.Modified());
    EXPECT_EQ(Back.ShortCut, QKeySequence(Qt::AltModifier | Qt::Key_Left));

    Back.ShortCut = QKeySequence(Qt::ControlModifier | Qt::Key_K);
    // Until this call the action still has Alt+Left; Apply writes the item's key to it and makes
    // that the applied value.
    Table.Apply({List});
    EXPECT_FALSE(Table.Modified());
    EXPECT_EQ(Named(u"actionBrowserBack"_qs)->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_K));
    EXPECT_EQ(Named(u"actionBrowserGo"_qs)->shortcut(), QKeySequence()) << "actions without an item are left alone";
}

TEST_F(ShortCutManagerTest, UnreadableFileRaisesAndChangesNothing)
{
    QTemporaryDir Dir;
    EXPECT_ANY_THROW(Table.LoadFromFile(Dir.filePath(u"missing.ini"_qs)));
    EXPECT_EQ(Item(u"actionBrowserBack"_qs).ShortCut, QKeySequence(Qt::AltModifier | Qt::Key_Left));
    // A file that cannot be written leaves the old one as it was.
    const QString File = Dir.filePath(u"ShortCut.ini"_qs);
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("old");
    F.close();
    // Takes write permission from the folder, not from the file, so that no new file can be
    // created beside the old one.
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Some users, such as root on Unix, are not held by these permissions. If the probe can be
    // created, the failing save can't be staged and the check is left out.
    if (!QFile(Dir.filePath(u"probe"_qs)).open(QIODevice::WriteOnly)) {
        EXPECT_ANY_THROW(Table.SaveToFile(File));
        QFile Old(File);
        ASSERT_TRUE(Old.open(QIODevice::ReadOnly));
        EXPECT_EQ(Old.readAll(), QByteArray("old"));
    }
    // The temporary folder can only delete its contents once it is writable again.
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A table cut short (mid-line, as a disk that filled up leaves it) reads as far as it goes, and
// the first save over it keeps the cut file as ShortCut.ini.bad: the keys after the cut can
// still be found there.
TEST_F(ShortCutManagerTest, ACutFileIsKeptAsBadBeforeTheFirstSaveOverIt)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(u"ShortCut.ini"_qs);
    // Gives the last line of the file a key, so that a real setting lies beyond the cut.
    Item(u"actionOtherBoth"_qs).ShortCut = QKeySequence(Qt::ControlModifier | Qt::Key_F12);
    const QByteArray Whole = Table.SaveToBytes();
    // Searches for "F9" as UTF-16 bytes; the length 4 is needed because of the zero bytes. The cut
    // file ends with "G | actionGestureOnly | ", losing F9 and the whole actionOtherBoth line.
    const QByteArray Cut = Whole.left(Whole.indexOf(QByteArray("F\0" "9\0", 4)));
    {
        // The block closes the file, so its bytes are on disk before the load.
        QFile F(File);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Cut);
    }
    TShortCutManager Again;
    Again.BuildItems({List});
    Again.LoadFromFile(File);
    EXPECT_EQ(Again.FindByAction(Named(u"actionBrowserBack"_qs))->ShortCut, QKeySequence(Qt::AltModifier | Qt::Key_Left));
    Again.SaveToFile(File);
    QFile Bad(File + u".bad"_qs);
    ASSERT_TRUE(Bad.open(QIODevice::ReadOnly)) << "no copy of the cut file";
    EXPECT_EQ(Bad.readAll(), Cut);
    QFile Saved(File);
    ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
    // The cut text ended in a blank, so a closing line break shows that a complete table replaced
    // it.
    EXPECT_TRUE(FromUtf16File(Saved.readAll()).endsWith(u"\r\n"_qs));
}
