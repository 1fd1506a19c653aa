/*
 * Drives the option list editors against a live option set and checks both the lists behind the
 * views and the files written from them. A test fills the option set first, then calls Load, then
 * acts through button handlers, key events or item edits. Security groups, ignore lists and form
 * data are compared right after each edit, while the user agent and mouse choices are compared
 * after Store. Tests that look at side files save the option set into the fixture's temporary
 * folder and read them back from there. The last test builds the whole setup dialog instead,
 * because the header pictures come from its owner window.
 */
#include "browser/dialogs/SetupOptionLists.h"
#include "browser/dialogs/SetupOption.h"
#include "platform/ImageList.h"

#include "settings/SideFiles.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTableWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QStringList Titles(const TBrowserSecuritiesList& L)
{
    QStringList T;
    for (int I = 0; I < L.Count(); ++I)
        T << L.GetItem(I)->Title;
    return T;
}

QStringList Lines(const TWideStringList& L)
{
    QStringList T;
    for (int I = 0; I < L.Count(); ++I)
        T << L.Strings(I);
    return T;
}

// The editors on pages of their own, over an option set in a folder of its own.
class TEditors {
public:
    TEditors()
    {
        // The subfolder "none" is not created here, so no default file can be picked up from it
        // and each test starts from what it adds itself.
        SetDefaultFilesDir(Dir.path() + QStringLiteral("/none/"));
        for (int I = 0; I < 19; ++I) {
            Pages.push_back(std::make_unique<QWidget>());
            new QVBoxLayout(Pages.back().get());
        }
        // The editors ask for a page by index and get a plain pointer; Pages keeps the ownership,
        // so it must be filled before this line.
        Editors = std::make_unique<TOptionListEditors>(nullptr, [this](int I) { return Pages[size_t(I)].get(); });
        for (int I = 0; I < 19; ++I)
            Editors->BuildPage(I);
        // Replaces the question box: the text is recorded in Asked and the reply comes from
        // Answer, so a test can count questions and choose yes or no without a window waiting for
        // input.
        Editors->Confirm = [this](const QString& Text) {
            Asked << Text;
            return Answer;
        };
        // The form data key is supplied by the fixture, so these tests need no key from outside.
        O.Browser->FormDatas->SetKeyProvider(std::make_shared<TFixedFormDataKey>(QByteArray(32, 'k')));
    }
    // The folder is set through a free function, not on a member, so without this later tests
    // would keep a path into a temporary folder that is gone.
    ~TEditors() { SetDefaultFilesDir(QString()); }
    QString Read(const QString& Name)
    {
        // A file that cannot be opened reads as an empty string, so a missing side file shows up
        // in the caller's comparison. The size is halved because fromUtf16 counts 16-bit units,
        // not bytes.
        QFile F(Dir.path() + u'/' + Name);
        F.open(QIODevice::ReadOnly);
        const QByteArray B = F.readAll();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(B.constData()), B.size() / 2);
    }

    // Members are destroyed in reverse order, so the declaration order matters: Editors goes
    // before the Pages it was built on and before O, and Dir goes last.
    QTemporaryDir Dir;
    TWendlarixOptions O;
    std::vector<std::unique_ptr<QWidget>> Pages;
    std::unique_ptr<TOptionListEditors> Editors;
    QStringList Asked;
    bool Answer = true;
};

}  // namespace

TEST(SetupOptionListsTest, MovingASecurityGroupAboveOrBelowARow)
{
    struct TCase {
        int From, Target;
        bool Below;
        const char16_t* Result;
    };
    // Target is a row number from before the move. With {0, 2, true} A is taken out, leaving B C
    // D, and goes below C: B C A D; with false it goes above C: B A C D. The list stays as it is
    // when a row is dropped on itself, when it already lies there ({2, 1, true}: C is below B),
    // and when a row is out of range (4 or -1).
    const TCase Cases[] = {
        {0, 2, false, u"B A C D"}, {0, 2, true, u"B C A D"},  {3, 1, false, u"A D B C"},
        {3, 0, false, u"D A B C"}, {0, 3, true, u"B C D A"},  {1, 1, true, u"A B C D"},
        {2, 1, true, u"A B C D"},  {0, 4, false, u"A B C D"}, {-1, 0, false, u"A B C D"},
    };
    for (const TCase& C : Cases) {
        TBrowserSecuritiesList L;
        for (const char16_t* T : {u"A", u"B", u"C", u"D"})
            L.AddRecord(QString::fromUtf16(T), QString(), 0);
        MoveSecurityGroup(L, C.From, C.Target, C.Below);
        EXPECT_EQ(Titles(L).join(u' '), QString::fromUtf16(C.Result)) << C.From << "->" << C.Target << C.Below;
    }
}

// Add after the focused row (at the end without one), switch toggles by double click, a drop
// moves the entry, delete; the list reaches SecurityGroup.ini as the view shows it.
TEST(SetupOptionListsTest, SecurityGroupsAddToggleMoveDeleteAndSave)
{
    TEditors E;
    E.O.Browser->Security->SecurityGroups.AddRecord(u"A"_qs, u"ha"_qs, 0x01);
    E.O.Browser->Security->SecurityGroups.AddRecord(u"B"_qs, u"hb"_qs, 0x00);
    E.Editors->Load(E.O);
    TOptionListEditors& L = *E.Editors;
    auto& Groups = E.O.Browser->Security->SecurityGroups;
    L.vtSecurityGroups->setCurrentCell(-1, -1);
    L.btnSecurityGroupAddClick();
    EXPECT_EQ(Titles(Groups).join(u' '), u"A B 新規グループ");
    EXPECT_EQ(L.vtSecurityGroups->currentRow(), 2);
    EXPECT_NE(L.vtSecurityGroups->findChild<QLineEdit*>(), nullptr);  // the name opened for editing
    L.vtSecurityGroups->setCurrentCell(0, 0);
    L.btnSecurityGroupAddClick();
    EXPECT_EQ(Titles(Groups).join(u' '), u"A 新規グループ B 新規グループ");
    // Column 7 is the video switch: only $40 changes; a name cell toggles nothing.
    L.vtSecurityGroupsDblClick(0, 7);
    L.vtSecurityGroupsDblClick(0, 0);
    L.vtSecurityGroupsDblClick(0, 8);
    // Row 0 started with 0x01 and the double click on column 7 added 0x40, giving 0x41. Column 0
    // holds the name and column 8 the hint, so the clicks there change no bit.
    EXPECT_EQ(Groups.GetItem(0)->Options, 0x41);
    EXPECT_EQ(L.vtSecurityGroups->item(0, 7)->text(), u"✓");
    L.vtSecurityGroupsDblClick(0, 7);
    EXPECT_EQ(Groups.GetItem(0)->Options, 0x01);
    // Row 3, the group appended last, goes above row 0. The other new group is then at row 2, the
    // row deleted below.
    L.vtSecurityGroups->DropRow(3, 0, false);
    EXPECT_EQ(Titles(Groups).join(u' '), u"新規グループ A 新規グループ B");
    L.vtSecurityGroups->item(0, 0)->setText(u"renamed"_qs);
    L.vtSecurityGroups->item(0, 8)->setText(u"hint"_qs);
    L.vtSecurityGroups->setCurrentCell(2, 0);
    L.btnSecurityGroupDeleteClick();
    EXPECT_EQ(Titles(Groups).join(u' '), u"renamed A B");
    EXPECT_EQ(L.vtSecurityGroups->rowCount(), 3);
    EXPECT_EQ(Groups.GetItem(0)->Hint, u"hint");
    // Store is not called before saving: the edits must already be in the option set for the file
    // to hold them.
    E.O.SaveToFile(E.Dir.path() + u"/Wendlarix.ini"_qs);
    const QString Ini = E.Read(u"SecurityGroup.ini"_qs);
    EXPECT_LT(Ini.indexOf(u"Title=renamed"), Ini.indexOf(u"Title=A"));
    EXPECT_LT(Ini.indexOf(u"Title=A"), Ini.indexOf(u"Title=B"));
}

// The number passed to the Ignore methods, like the index into vtIgnore, picks the list: 0 is
// IgnoreURLs, 1 is IgnoreTitles. The methods act on the current row of that view.
TEST(SetupOptionListsTest, IgnoreListsEditDeleteAndReorder)
{
    TEditors E;
    for (const char16_t* U : {u"one", u"two", u"three"})
        E.O.Browser->IgnoreURLs.Add(QString::fromUtf16(U));
    E.O.Browser->IgnoreTitles.Add(u"t1"_qs);
    E.Editors->Load(E.O);
    TOptionListEditors& L = *E.Editors;
    QListWidget* View = L.vtIgnore[0];
    View->setCurrentRow(0);
    L.IgnoreUp(0);  // the first entry does not move
    EXPECT_EQ(Lines(E.O.Browser->IgnoreURLs).join(u' '), u"one two three");
    L.IgnoreDown(0);
    EXPECT_EQ(Lines(E.O.Browser->IgnoreURLs).join(u' '), u"two one three");
    // The current row follows the moved entry, so repeated presses keep moving the same one.
    EXPECT_EQ(View->currentRow(), 1);
    View->setCurrentRow(2);
    L.IgnoreDown(0);  // nor does the last
    L.IgnoreUp(0);
    EXPECT_EQ(Lines(E.O.Browser->IgnoreURLs).join(u' '), u"two three one");
    // Editing through the view: a text replaces the entry, an empty text deletes it.
    View->item(0)->setText(u"TWO"_qs);
    EXPECT_EQ(Lines(E.O.Browser->IgnoreURLs).join(u' '), u"TWO three one");
    View->item(1)->setText(QString());
    // The emptied entry may go only once events run, so the list is polled while the event loop
    // turns. Removing an item from within its own change signal would destroy it while setText is
    // still using it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return E.O.Browser->IgnoreURLs.Count() == 2; }));
    EXPECT_EQ(Lines(E.O.Browser->IgnoreURLs).join(u' '), u"TWO one");
    EXPECT_EQ(View->count(), 2);
    L.IgnoreAdd(1);
    EXPECT_EQ(L.vtIgnore[1]->currentRow(), 1);
    L.vtIgnore[1]->item(1)->setText(u"t2"_qs);
    EXPECT_EQ(Lines(E.O.Browser->IgnoreTitles).join(u' '), u"t1 t2");
    L.vtIgnore[1]->setCurrentRow(0);
    L.IgnoreDelete(1);
    EXPECT_EQ(Lines(E.O.Browser->IgnoreTitles).join(u' '), u"t2");
    E.O.SaveToFile(E.Dir.path() + u"/Wendlarix.ini"_qs);
    // Finding both texts joined by one line break proves the order and that the deleted entry left
    // no blank line between them.
    EXPECT_TRUE(E.Read(u"IgnoreURL.ini"_qs).contains(u"TWO\r\none")) << E.Read(u"IgnoreURL.ini"_qs).toStdString();
}

TEST(SetupOptionListsTest, FormDataDeletesOneSelectedRowAfterAsking)
{
    TEditors E;
    for (const char16_t* U : {u"https://a.example/", u"https://b.example/", u"https://c.example/"}) {
        THTMLFormDataRec* R = E.O.Browser->FormDatas->FindOrAdd(QString::fromUtf16(U));
        R->Title = QStringLiteral("site");
        // Days since 1899-12-30 with the time of day as the fraction: 45000 is 2023-03-15 and .5
        // is noon, as the view shows below.
        R->Date = 45000.5;
    }
    E.Editors->Load(E.O);
    QTableWidget* View = E.Editors->vtFormDatas;
    ASSERT_EQ(View->rowCount(), 3);
    EXPECT_EQ(View->item(0, 2)->text(), u"2023-03-15 12:00:00");
    auto PressDelete = [&] {
        // sendEvent delivers the key at once and straight to the view, so the view needs neither
        // focus nor a visible window.
        QKeyEvent Key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(View, &Key);
    };
    // With three rows selected the key does nothing and does not even ask.
    View->selectAll();
    PressDelete();
    EXPECT_TRUE(E.Asked.isEmpty());
    EXPECT_EQ(E.O.Browser->FormDatas->Count(), 3);
    View->clearSelection();
    View->selectRow(1);
    // One selected row brings the question; a no keeps the record and the row selected, so the
    // next press asks again. That makes two questions in all.
    E.Answer = false;
    PressDelete();
    EXPECT_EQ(E.O.Browser->FormDatas->Count(), 3);
    E.Answer = true;
    PressDelete();
    ASSERT_EQ(E.Asked.size(), 2);
    EXPECT_EQ(E.Asked[0], u"指定されたフォームデータを破棄してもよろしいですか？");
    ASSERT_EQ(E.O.Browser->FormDatas->Count(), 2);
    EXPECT_EQ(View->rowCount(), 2);
    int Index = 0;
    EXPECT_FALSE(E.O.Browser->FormDatas->Find(u"https://b.example/"_qs, Index));
    // After the deletion, view rows and records must still line up: an edit in row 0 has to reach
    // record 0.
    View->item(0, 0)->setText(u"named"_qs);
    EXPECT_EQ(E.O.Browser->FormDatas->GetItem(0)->Title, u"named");
}

TEST(SetupOptionListsTest, UserAgentsAndMouseCommandsAreStoredOnOk)
{
    TEditors E;
    QObject Actions;
    for (const QString& Name : MouseCommandNames())
        (new QAction(Name == u"actionBrowserBack" ? u"前に戻る(&B)"_qs : Name, &Actions))->setObjectName(Name);
    (new QAction(u"リンクの抽出(&I)..."_qs, &Actions))->setObjectName(u"actionBrowserImportLinkX"_qs);
    (new QAction(u"その他"_qs, &Actions))->setObjectName(u"actionOther"_qs);
    auto& Mouse = *E.O.Browser->Mouse;
    Mouse.FindAction = [&](const QString& Name) { return Actions.findChild<QAction*>(Name); };
    // Three starting states for a box: a command from the list, a command outside it, and no
    // command.
    Mouse.SetAction(maLeftDblClick, Actions.findChild<QAction*>(u"actionBrowserBack"_qs));
    Mouse.SetAction(maWheelClick, Actions.findChild<QAction*>(u"actionOther"_qs));
    Mouse.SetAction(ma4thClick, nullptr);
    E.O.Browser->UserAgents.Add(u"Agent/1"_qs);
    E.O.Browser->SetString(OptionIndex::Browser::UserAgent, u"Agent/1"_qs);
    E.Editors->Load(E.O);
    TOptionListEditors& L = *E.Editors;

    // A menu text loses its bracketed mnemonic and its trailing dots; a text with neither stays
    // unchanged.
    EXPECT_EQ(MouseCommandCaption(u"前に戻る(&B)"_qs), u"前に戻る");
    EXPECT_EQ(MouseCommandCaption(u"リンクの抽出(&I)..."_qs), u"リンクの抽出");
    EXPECT_EQ(MouseCommandCaption(u"その他"_qs), u"その他");
    QComboBox* Left = L.MouseLists[0];
    ASSERT_EQ(Left->count(), 22);
    EXPECT_EQ(Left->itemText(0), u"（なし）");
    EXPECT_EQ(Left->currentText(), u"前に戻る");
    EXPECT_EQ(L.MouseLists[3]->currentIndex(), -1);  // a command outside the list
    EXPECT_EQ(L.MouseLists[4]->currentIndex(), 0);
    // Entry 2 is actionBrowserForward, as checked after Store; entry 0 below means no command and
    // is stored as a null action.
    L.MouseLists[4]->setCurrentIndex(2);
    Left->setCurrentIndex(0);

    // Adding a text that is already in the list must not create a second entry.
    L.comboBrowserUserAgent->setEditText(u"Agent/1"_qs);
    L.btnBrowserUserAgentAddClick();
    EXPECT_EQ(L.comboBrowserUserAgent->count(), 1);
    L.comboBrowserUserAgent->setEditText(u"Agent/2"_qs);
    L.btnBrowserUserAgentAddClick();
    EXPECT_EQ(L.comboBrowserUserAgent->count(), 2);
    L.comboBrowserUserAgent->setCurrentIndex(0);
    L.btnBrowserUserAgentDeleteClick();
    // A typed text that was not added stays out of the stored list but still becomes the chosen
    // user agent.
    L.comboBrowserUserAgent->setEditText(u"Typed/3"_qs);
    L.Store(E.O);
    EXPECT_EQ(Lines(E.O.Browser->UserAgents).join(u' '), u"Agent/2");
    EXPECT_EQ(E.O.Browser->GetString(OptionIndex::Browser::UserAgent), u"Typed/3");
    EXPECT_EQ(Mouse.GetAction(maLeftDblClick), nullptr);
    EXPECT_EQ(Mouse.GetAction(ma4thClick)->objectName(), u"actionBrowserForward");
    // The wheel box had no entry for its command and stayed at -1. Store must leave such a setting
    // alone, or pressing OK would lose a command the list cannot show.
    EXPECT_EQ(Mouse.GetAction(maWheelClick)->objectName(), u"actionOther");
}

// The switch columns of the security groups are headed by pictures 1-7 of the status bar's strip
// of the window that owns the dialog, in switch order, with no letters left.
TEST(SetupOptionListsTest, SecurityGroupHeadersShowTheStatusBarPictures)
{
    QWidget Window;
    // The dialog is given only the window, so the strip has to be its child under this object
    // name, and filled, before the dialog is built.
    auto* Strip = new TImageList(16, 16, &Window);
    Strip->setObjectName(QStringLiteral("imgsStatusBar"));
    for (int I = 0; I < 10; ++I) {
        QImage Cell(16, 16, QImage::Format_ARGB32);
        // Hues 30 degrees apart give every cell its own colour, so a picture shifted by one is
        // noticed: column 3 must show hue 90.
        Cell.fill(QColor::fromHsv(I * 30, 255, 255));
        Strip->Add(Cell);
    }
    TformSetupOption Dialog(&Window);
    auto* View = qobject_cast<TSecurityGroupView*>(Dialog.Control(QStringLiteral("vtSecurityGroups")));
    ASSERT_NE(View, nullptr);
    for (int Column = 1; Column <= 7; ++Column) {
        SCOPED_TRACE(Column);
        const QTableWidgetItem* Head = View->horizontalHeaderItem(Column);
        EXPECT_TRUE(Head->text().isEmpty()) << Head->text().toStdString();
        const QImage Shown = Head->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(Shown.isNull());
        // Compared as rgb values because QColor equality also takes the colour model into account,
        // and fromHsv yields an HSV colour.
        EXPECT_EQ(Shown.pixelColor(8, 8).rgb(), QColor::fromHsv(Column * 30, 255, 255).rgb());
        // With no letters in the header, the tooltip is the text that tells the user what the
        // column switches.
        EXPECT_FALSE(Head->toolTip().isEmpty());
    }
}
