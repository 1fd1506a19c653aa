/*
 * Checks the ini tree from its text format up to whole files: what the reader accepts, what the
 * writer puts out, typed values, merging, damaged files and window placement texts. Most format
 * tests build or load a tree, save it to memory and compare the decoded text, so they depend on
 * the writer's fixed layout of sorted sections, entries indented by two blanks and an empty line
 * after each section. Value reads and writes go to the tree's current section, which a test must
 * open or select first. Byte-exact checks compare with fixture files, and tests that touch the
 * disk work in temporary folders or on a small mounted disk.
 */
#include "support/StoreTesting.h"
#include "support/SmallDisk.h"
#include "Common/IniTrees.h"
#include "support/Timing.h"
#include "platform/Classes.h"

#include <QDir>
#include <cstring>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TIniTree> NewTree()
{
    return TCustomTree::New<TIniTree>();
}

// The tree as it is written, decoded (UTF-16LE after its byte-order mark).
QString SavedText(TIniTree& Tree)
{
    TMemoryStream M;
    Tree.SaveToStream(&M);
    const QByteArray B = M.Bytes();
    EXPECT_TRUE(B.startsWith("\xFF\xFE"));
    // The two bytes of the mark are skipped and the rest is halved into UTF-16 units, so a stream
    // of 10 bytes gives 4 characters. A missing mark is only recorded as a failure; decoding goes
    // on.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(B.constData() + 2), (B.size() - 2) / 2);
}

// Puts the UTF-16LE mark in front of the text, so the reader takes the charset from it and does
// not have to tell UTF-8 from Shift_JIS.
void LoadText(TIniTree& Tree, const QString& Text)
{
    QByteArray B("\xFF\xFE", 2);
    B.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    TMemoryStream M(B);
    Tree.LoadFromStream(&M);
}

// The cast is unchecked: Section must be a section of an ini tree and Index one of its entries.
TIniNode* AsIniEntry(TIniNode* Section, int Index)
{
    return static_cast<TIniNode*>(Section->Children(Index));
}

// A file that does not open records a failure and gives an empty array, so the test runs on to its
// own comparison.
QByteArray ReadFile(const QString& Path)
{
    QFile F(Path);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Path.toStdString();
    return F.readAll();
}

// WLX_FIXTURES has to be a string literal, since it is joined with the slash at compile time.
QString Fixture(const char* Name)
{
    return QStringLiteral(WLX_FIXTURES "/") + QLatin1String(Name);
}

}  // namespace

TEST(IniTreeFormat, ReaderRules)
{
    struct Case {
        const char* What;
        const char16_t* Input;
        // What the tree writes after reading Input, so dropped lines, sorting and trimming all
        // show in one text. In the first case "a = 1" and "a=2" end as one a=2, "=x" has an empty
        // name and sorts first, and "c=d=e" keeps "d=e" as its value. In the second, the broken
        // header "[Main" opens nothing, so k=v lands in the section S opened before it.
        const char16_t* Written;
    };
    const Case Cases[] = {
        {"split at the first =, trimmed; no = dropped; later duplicate wins",
         u"[Main]\r\n  a = 1  \r\nb\r\n=x\r\na=2\r\nc=d=e\r\n",
         u"[Main]\r\n  =x\r\n  a=2\r\n  c=d=e\r\n\r\n"},
        {"comments and unterminated headers are dropped, also in a list section",
         u"before=1\r\n[S]\r\n;c\r\n//d\r\n[Main\r\nk=v\r\n<L>\r\n; x\r\n[Bad\r\n<Bad\r\nx=1\r\ny\r\n",
         u"<L>\r\n  x=1\r\n  y\r\n\r\n[S]\r\n  k=v\r\n\r\n"},
        {"<X> turns a key section into a list and keeps its entries",
         u"[A]\r\nk=1\r\n<A>\r\nline\r\n",
         u"<A>\r\n  k=1\r\n  line\r\n\r\n"},
        {"[X] keeps a list section a list",
         u"<X>\r\na\r\n[X]\r\nb=2\r\na\r\n",
         u"<X>\r\n  a\r\n  b=2\r\n  a\r\n\r\n"},
        {"section names match without case; blanks inside brackets belong to the name",
         u"[s]\r\na=1\r\n[S]\r\nb=2\r\n[ x ]\r\nk=\r\n",
         u"[ x ]\r\n  k=\r\n\r\n[s]\r\n  a=1\r\n  b=2\r\n\r\n"},
        {"sections and keys sorted without case, list lines in their order",
         u"[b]\r\nz=1\r\nY=2\r\nx=3\r\n[A]\r\n<c>\r\n3\r\n1\r\n2\r\n",
         u"[A]\r\n\r\n[b]\r\n  x=3\r\n  Y=2\r\n  z=1\r\n\r\n<c>\r\n  3\r\n  1\r\n  2\r\n\r\n"},
        {"LF and CR alone end lines too; tabs and control characters are trimmed",
         u"[T]\n\tk\t=\tv\x01\rj=1", u"[T]\r\n  j=1\r\n  k=v\r\n\r\n"},
    };
    for (const Case& C : Cases) {
        // A tree for each case, so that no section of an earlier one mixes into the text compared.
        auto Tree = NewTree();
        LoadText(*Tree, QString::fromUtf16(C.Input));
        EXPECT_EQ(SavedText(*Tree), QString::fromUtf16(C.Written)) << C.What;
    }
}

TEST(IniTreeFormat, WriterLayoutIsByteExact)
{
    auto Tree = NewTree();
    // Opened before Browser on purpose: the writer sorts sections by name, whatever order they
    // were opened in.
    Tree->OpenSection(QStringLiteral("BrowserHighlight"));
    // The section becomes a list before its lines are added. As a key section it would sort them,
    // and $0080FFFF would come first.
    Tree->SetIniListSection(Tree->Current(), true);
    Tree->AddNode(Tree->Current(), QStringLiteral("$00FFFF80"));
    Tree->AddNode(Tree->Current(), QStringLiteral("$0080FFFF"));
    Tree->OpenSection(QStringLiteral("Browser"));
    Tree->WriteInteger(QStringLiteral("MaxBrowserCount"), 32);
    Tree->WriteString(QStringLiteral("HomePage"), QString());
    TMemoryStream M;
    Tree->SaveToStream(&M);
    EXPECT_EQ(M.Bytes(), ReadFile(Fixture("example.ini")));

    auto Back = NewTree();
    Back->LoadFromFile(Fixture("example.ini"));
    ASSERT_TRUE(Back->SelectSection(QStringLiteral("browser")));
    EXPECT_EQ(Back->ReadInteger(QStringLiteral("maxbrowsercount"), 0), 32);
    // An entry that exists with an empty value reads as empty; the default "x" is for missing keys
    // only.
    EXPECT_EQ(Back->ReadString(QStringLiteral("HomePage"), QStringLiteral("x")), QString());
    EXPECT_EQ(SavedText(*Back), SavedText(*Tree));
}

TEST(IniTreeFormat, CharsetsReadAndWritten)
{
    // Builds the same section again for each charset, so the files differ by encoding alone.
    auto Declared = [] {
        auto T = NewTree();
        T->OpenSection(QStringLiteral("表示"));
        T->WriteString(QStringLiteral("Title"), QStringLiteral("日本語のタイトル"));
        T->WriteInteger(QStringLiteral("Width"), 640);
        return T;
    };
    struct Case {
        uint8_t Charset;
        const char* File;
    };
    for (const Case& C : {Case{4, "japanese-utf16le.ini"}, Case{2, "japanese-utf8.ini"}, Case{0, "japanese-sjis.ini"}}) {
        auto T = Declared();
        T->Charset = C.Charset;
        TMemoryStream M;
        T->SaveToStream(&M);
        EXPECT_EQ(M.Bytes(), ReadFile(Fixture(C.File))) << C.File;
    }
    // Read with the charset their byte-order mark names (Shift_JIS without one).
    for (const char* File : {"japanese-utf16le.ini", "japanese-utf8.ini", "japanese-sjis.ini", "japanese-utf16be.ini"}) {
        auto T = NewTree();
        // The big-endian file appears only in this loop: it is read here, but no case above writes
        // that form.
        T->LoadFromFile(Fixture(File));
        ASSERT_TRUE(T->SelectSection(QStringLiteral("表示"))) << File;
        EXPECT_EQ(T->ReadString(QStringLiteral("Title"), QString()), QStringLiteral("日本語のタイトル")) << File;
        EXPECT_EQ(T->ReadInteger(QStringLiteral("Width"), 0), 640) << File;
    }
}

TEST(IniTreeFormat, LineBreaksInValuesCannotInjectKeys)
{
    auto Tree = NewTree();
    Tree->OpenSection(QStringLiteral("Page"));
    // Every break character becomes one blank, so a CR LF pair gives two. The value holds two
    // pairs, a single LF and a single CR, which explains the double and single blanks expected
    // below.
    Tree->WriteString(QStringLiteral("Title"), QStringLiteral("a\r\n[Evil]\r\nHomePage=x\nb\rc"));
    Tree->OpenSection(QStringLiteral("Lines"));
    Tree->SetIniListSection(Tree->Current(), true);
    // If the break survived, the second half would open a list section named Other.
    Tree->AddNode(Tree->Current(), QStringLiteral("one\n<Other>"));

    auto Back = NewTree();
    LoadText(*Back, SavedText(*Tree));
    TIniNode* S = nullptr;
    EXPECT_FALSE(Back->FindSection(QStringLiteral("Evil"), S));
    EXPECT_FALSE(Back->FindSection(QStringLiteral("Other"), S));
    ASSERT_TRUE(Back->SelectSection(QStringLiteral("Page")));
    // A single entry proves that "HomePage=x" stayed inside the title and did not become a key.
    EXPECT_EQ(Back->Current()->ChildCount(), 1);
    // Each line break is stored as one blank, and that is what reads back.
    EXPECT_EQ(Back->ReadString(QStringLiteral("Title"), QString()), QStringLiteral("a  [Evil]  HomePage=x b c"));
    ASSERT_TRUE(Back->SelectSection(QStringLiteral("Lines")));
    ASSERT_EQ(Back->Current()->ChildCount(), 1);
    EXPECT_EQ(Back->GetIniChild(Back->Current(), 0)->Name, QStringLiteral("one <Other>"));
}

TEST(IniTreeFormat, ListLinesThatLookLikeMarkupDoNotReadBack)
{
    // The format has no escapes: such lines are the owner's to keep out of list sections.
    auto Tree = NewTree();
    Tree->OpenSection(QStringLiteral("L"));
    Tree->SetIniListSection(Tree->Current(), true);
    for (const char16_t* Line : {u"kept", u"; comment", u"// comment", u"[Header]", u"after"})
        Tree->AddNode(Tree->Current(), QString::fromUtf16(Line));
    // Adding and saving such lines raises no error, unlike keys of the same shape. The loss shows
    // only once the text is read again, where both comment lines are skipped.
    auto Back = NewTree();
    LoadText(*Back, SavedText(*Tree));
    // "[Header]" opens a key section, where "after" (no "=") is dropped.
    EXPECT_EQ(SavedText(*Back), QStringLiteral("[Header]\r\n\r\n<L>\r\n  kept\r\n\r\n"));
}

TEST(IniTreeLoad, MergeKeepsDeclaredKeysAndEmptiesLists)
{
    // The file has section S without the declared key k, an empty list L, and no trace of the list
    // Missing. That covers a missing key, an emptied list and a missing list in one load.
    const QString File = QStringLiteral("[S]\r\nother=1\r\n<L>\r\n");
    for (bool Merge : {true, false}) {
        auto Tree = NewTree();
        Tree->MergeOnLoad = Merge;
        Tree->OpenSection(QStringLiteral("S"));
        Tree->WriteInteger(QStringLiteral("k"), 5);
        for (const char16_t* ListName : {u"L", u"Missing"}) {
            Tree->OpenSection(QString::fromUtf16(ListName));
            Tree->SetIniListSection(Tree->Current(), true);
            Tree->AddNode(Tree->Current(), QStringLiteral("declared"));
        }
        LoadText(*Tree, File);
        EXPECT_EQ(Tree->Current()->Name, QStringLiteral("L"));  // the last section opened
        ASSERT_TRUE(Tree->SelectSection(QStringLiteral("S")));
        // Merging keeps the declared 5, since the file does not mention k. A full load drops the
        // key and the default -1 comes back.
        EXPECT_EQ(Tree->ReadInteger(QStringLiteral("k"), -1), Merge ? 5 : -1);
        EXPECT_EQ(Tree->ReadInteger(QStringLiteral("other"), -1), 1);
        TIniNode* L = nullptr;
        ASSERT_TRUE(Tree->FindSection(QStringLiteral("L"), L));
        // The declared line goes in both modes: a list is replaced by what the file holds, never
        // added to.
        EXPECT_EQ(L->ChildCount(), 0);
        TIniNode* Missing = nullptr;
        // With merging the list section stays but loses its lines; without, it is gone.
        EXPECT_EQ(Tree->FindSection(QStringLiteral("Missing"), Missing), Merge);
        if (Merge) {
            EXPECT_EQ(Missing->ChildCount(), 0);
        }
    }
}

TEST(IniTreeValues, BooleansIntegersColours)
{
    auto Tree = NewTree();
    Tree->OpenSection(QStringLiteral("V"));
    struct BoolCase {
        const char16_t* Value;
        bool Expected;
    };
    // True is "1" alone or a text starting with "true" in any letter case. So "Truex" passes,
    // "Tru" is too short, and "11" fails because the digit must stand alone.
    for (const BoolCase& C : {BoolCase{u"1", true}, BoolCase{u"True", true}, BoolCase{u"TRUE", true},
                              BoolCase{u"true", true}, BoolCase{u"Truex", true}, BoolCase{u"Tru", false},
                              BoolCase{u"False", false}, BoolCase{u"0", false}, BoolCase{u"", false},
                              BoolCase{u"11", false}, BoolCase{u"yes", false}}) {
        TIniNode* N = Tree->WriteString(QStringLiteral("b"), QString::fromUtf16(C.Value));
        EXPECT_EQ(N->GetAsBoolean(), C.Expected) << QString::fromUtf16(C.Value).toStdString();
        // The default passed is the opposite of the expected value, so a read that fell back to it
        // would fail.
        EXPECT_EQ(Tree->ReadBool(QStringLiteral("b"), !C.Expected), C.Expected);
    }
    EXPECT_EQ(Tree->WriteBool(QStringLiteral("b"), true)->Value, QStringLiteral("True"));
    EXPECT_EQ(Tree->WriteBool(QStringLiteral("b"), false)->Value, QStringLiteral("False"));
    EXPECT_EQ(Tree->Current()->ChildCount(), 1);  // the same entry every time

    TIniNode* N = Tree->WriteString(QStringLiteral("n"), QStringLiteral("12a"));
    // The two ways of reading differ on bad text: ReadInteger gives the caller's default, while
    // GetAsInteger on the entry raises.
    EXPECT_EQ(Tree->ReadInteger(QStringLiteral("n"), 7), 7);
    try {
        N->GetAsInteger();
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("12a は数値に変換できません"));
    }
    EXPECT_EQ(Tree->WriteInteger(QStringLiteral("n"), -42)->Value, QStringLiteral("-42"));
    EXPECT_EQ(N->GetAsInteger(), -42);
    // The largest 32-bit value must survive the trip through text. N is still the same entry,
    // because writing an existing key changes it in place, and the lookup as "N" finds it without
    // regard to case.
    N->SetAsInteger(2147483647);
    EXPECT_EQ(Tree->ReadInteger(QStringLiteral("N"), 0), 2147483647);

    struct ColorCase {
        const char16_t* Value;
        TColor Expected;
    };
    // "#" texts are red first, so #FF8000 becomes 0x000080FF with its bytes swapped. "$" texts are
    // the stored number itself and stay as they are. An empty text means no colour.
    for (const ColorCase& C : {ColorCase{u"", clNone}, ColorCase{u"#FF8000", 0x000080FF},
                               ColorCase{u"clBtnFace", clBtnFace}, ColorCase{u"$00FFFF80", 0x00FFFF80}}) {
        EXPECT_EQ(Tree->WriteString(QStringLiteral("c"), QString::fromUtf16(C.Value))->GetAsColor(), C.Expected);
    }
    Tree->WriteString(QStringLiteral("c"), QStringLiteral("Left"));
    EXPECT_THROW(Tree->GetKey(QStringLiteral("c"))->GetAsColor(), EConvertError);

    // Missing keys give the defaults.
    EXPECT_TRUE(Tree->ReadBool(QStringLiteral("none"), true));
    EXPECT_EQ(Tree->ReadInteger(QStringLiteral("none"), 9), 9);
    EXPECT_EQ(Tree->ReadString(QStringLiteral("none"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(Tree->GetKey(QStringLiteral("none")), nullptr);
}

TEST(IniTreeValues, CurrentSection)
{
    auto Tree = NewTree();
    EXPECT_EQ(Tree->Current(), nullptr);
    EXPECT_EQ(Tree->ReadInteger(QStringLiteral("k"), 3), 3);
    // Reading without a current section gives the default, but each of the four writers must
    // raise, since there is nowhere to put the value.
    for (auto Write : std::initializer_list<std::function<void()>>{
             [&] { Tree->WriteValue(QStringLiteral("k"), QStringLiteral("v")); },
             [&] { Tree->WriteBool(QStringLiteral("k"), true); },
             [&] { Tree->WriteInteger(QStringLiteral("k"), 1); },
             [&] { Tree->WriteString(QStringLiteral("k"), QStringLiteral("v")); }}) {
        try {
            Write();
            ADD_FAILURE();
        } catch (const EAssertionFailed& E) {
            // Only the start of the message is compared; the part after it changes whenever the
            // source file is edited.
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Current プロパティは nil であってはなりません (IniTrees.cpp, line ")))
                << E.what();
        }
    }
    // The failed writes must not have created a section on the way.
    EXPECT_EQ(Tree->FirstSection(), nullptr);

    TIniNode* First = Tree->OpenSection(QStringLiteral("First"));
    // A failed selection leaves the current section as it was, so code that ignores the result
    // writes into the previous one.
    EXPECT_FALSE(Tree->SelectSection(QStringLiteral("Nowhere")));
    Tree->WriteInteger(QStringLiteral("k"), 1);  // goes to the section opened before
    EXPECT_EQ(First->ChildCount(), 1);
    // Opening a name that exists in other letter case returns that section and adds no second one.
    EXPECT_EQ(Tree->OpenSection(QStringLiteral("FIRST")), First);

    // Deleting the current section, clearing or a full load forget it.
    Tree->DeleteNode(First);
    EXPECT_EQ(Tree->Current(), nullptr);
    Tree->OpenSection(QStringLiteral("A"));
    Tree->Clear();
    EXPECT_EQ(Tree->Current(), nullptr);
    Tree->OpenSection(QStringLiteral("B"));
    Tree->WriteInteger(QStringLiteral("x"), 1);
    // Unlike Clear, this removes the entries only: the section stays and remains current.
    Tree->ClearSection(QStringLiteral("B"));
    EXPECT_EQ(Tree->Current()->ChildCount(), 0);
    EXPECT_EQ(Tree->Current()->Name, QStringLiteral("B"));
}

TEST(IniTreeValues, ListSectionsAppendInOrder)
{
    auto Tree = NewTree();
    Tree->OpenSection(QStringLiteral("H"));
    Tree->SetIniListSection(Tree->Current(), true);
    // Writers append a line the list does not hold yet and find one it holds.
    for (const char16_t* Line : {u"$00FFFF80", u"$000000FF", u"$0080FFFF", u"$000000ff"})
        Tree->WriteValue(QString::fromUtf16(Line), QString());
    // Four writes leave three lines, because $000000ff equals the $000000FF already held when case
    // is ignored.
    ASSERT_EQ(Tree->Current()->ChildCount(), 3);
    EXPECT_EQ(Tree->GetIniChild(Tree->Current(), 1)->Name, QStringLiteral("$000000FF"));
    EXPECT_EQ(Tree->GetIniChild(Tree->Current(), 2)->Name, QStringLiteral("$0080FFFF"));
    // An index past the end gives null and no error, and so does asking a leaf for a child.
    EXPECT_EQ(Tree->GetIniChild(Tree->Current(), 9), nullptr);
    EXPECT_EQ(Tree->GetIniChild(Tree->GetIniChild(Tree->Current(), 0), 0), nullptr);  // a leaf
    // Equal lines may stand in a list section.
    Tree->AddNode(Tree->Current(), QStringLiteral("$00FFFF80"));
    // AddNode does not look for an equal line as WriteValue does, so the duplicate makes a fourth.
    EXPECT_EQ(Tree->Current()->ChildCount(), 4);
    int Index = -1;
    EXPECT_TRUE(Tree->Search(Tree->Current(), QStringLiteral("$00ffff80"), Index));
    // Of the equal lines at 0 and 3, the search reports the first.
    EXPECT_EQ(Index, 0);

    // Back to a key section: the entries sort.
    Tree->SetIniListSection(Tree->Current(), false);
    EXPECT_EQ(Tree->GetIniChild(Tree->Current(), 0)->Name, QStringLiteral("$000000FF"));
    // Sorting keeps duplicates: the order is now $000000FF, $0080FFFF and twice $00FFFF80, the
    // last of them at index 3.
    EXPECT_EQ(Tree->GetIniChild(Tree->Current(), 3)->Name, QStringLiteral("$00FFFF80"));
    // Only sections change kind.
    TIniNode* Entry = Tree->GetIniChild(Tree->Current(), 0);
    // Asking this of an entry is ignored without an error.
    Tree->SetIniListSection(Entry, true);
    EXPECT_FALSE(Entry->IsList);
}

TEST(IniTreeNodes, BinaryStreamIsRefusedAndAssignCopies)
{
    auto Tree = NewTree();
    TIniNode* S = Tree->OpenSection(QStringLiteral("S"));
    TMemoryStream M;
    try {
        S->SaveToStream(&M);
        ADD_FAILURE();
    } catch (const EIniNode& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("TIniNode.SaveToStream:\r\nこのメソッドは利用できません\r\n"));
    }
    EXPECT_THROW(S->LoadFromStream(&M), EIniNode);

    Tree->WriteString(QStringLiteral("k"), QStringLiteral("v"));
    Tree->OpenSection(QStringLiteral("L"));
    Tree->SetIniListSection(Tree->Current(), true);
    Tree->AddNode(Tree->Current(), QStringLiteral("z"));
    Tree->AddNode(Tree->Current(), QStringLiteral("a"));
    // The lines z, a, z are neither sorted nor unique, so a copy that sorted the list or merged
    // equal lines would differ in the saved text.
    Tree->AddNode(Tree->Current(), QStringLiteral("z"));

    auto Copy = NewTree();
    Copy->OpenSection(QStringLiteral("Old"));
    Copy->Assign(Tree.get());
    // Equal texts also show that the copy's own section Old is gone.
    EXPECT_EQ(SavedText(*Copy), SavedText(*Tree));
    // L sorts before S, so S is copied last and ends as the current section although L was opened
    // last in the source.
    EXPECT_EQ(Copy->Current()->Name, QStringLiteral("S"));  // the last section copied
    Copy->SelectSection(QStringLiteral("S"));
    Copy->WriteString(QStringLiteral("k"), QStringLiteral("changed"));
    Tree->SelectSection(QStringLiteral("S"));
    // The source keeps "v" after the copy was changed, so the two trees share no entries.
    EXPECT_EQ(Tree->ReadString(QStringLiteral("k"), QString()), QStringLiteral("v"));

    // Another kind of tree is ignored.
    auto Other = TCustomTree::New<TCustomTree>();
    const QString Before = SavedText(*Copy);
    Copy->Assign(Other.get());
    EXPECT_EQ(SavedText(*Copy), Before);
}

TEST(IniTreeFiles, SaveReplacesTheFileWhole)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("Options.ini"));
    // The old content is much longer than the new, so bytes left over from it would show in the
    // comparison.
    EXPECT_TRUE(WriteFileBytes(Name, QByteArray(5000, 'x')));
    auto Tree = NewTree();
    Tree->OpenSection(QStringLiteral("S"));
    Tree->WriteInteger(QStringLiteral("k"), 1);
    Tree->SaveToFile(Name);
    // A single name in the folder means that neither a temporary file nor a backup was left
    // behind.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Options.ini")});
    TMemoryStream M;
    Tree->SaveToStream(&M);
    EXPECT_EQ(ReadFile(Name), M.Bytes());
    // Saving does not create missing folders; it raises instead.
    EXPECT_THROW(Tree->SaveToFile(Dir.filePath(QStringLiteral("no/such/folder/x.ini"))), EFCreateError);
    EXPECT_THROW(Tree->LoadFromFile(Dir.filePath(QStringLiteral("missing.ini"))), EFOpenError);
}

// A store saved onto a full disk, in its text form and in its XML form (which streams into the
// file as it is written): the save raises with the file's name and the system's reason, the old
// file keeps its bytes and no temporary stays. With room again the next save writes it.
TEST(IniTreeFiles, SaveOntoAFullDiskKeepsTheOldFileAndSaysWhy)
{
    TSmallDisk Disk(1024);
    if (!Disk.Mounted())
        GTEST_SKIP() << Disk.Why().toStdString();
    auto Tree = NewTree();
    Tree->OpenSection(QStringLiteral("General"));
    Tree->WriteString(QStringLiteral("HomePage"), QStringLiteral("http://a.example/"));
    Tree->WriteInteger(QStringLiteral("Count"), 140);
    const struct {
        const char* Name;
        // A pointer to the save method lets the text form and the XML form go through exactly the
        // same steps.
        void (TIniTree::*Save)(const QString&);
    } Cases[] = {
        {"Wendlarix.ini", &TIniTree::SaveToFile},
        {"Groups.xml", &TIniTree::SaveToXMLFile},
    };
    const QByteArray Old = Utf16File(QStringLiteral("[General]\r\nHomePage=http://old.example/\r\n"));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Name = Disk.Path() + QLatin1String(C.Name);
        Disk.Free();
        ASSERT_TRUE(WriteFileBytes(Name, Old));
        // The disk is filled only after the old file is written, so it is the save below that runs
        // out of room.
        ASSERT_TRUE(Disk.Fill());
        // Stays empty if the save raises nothing, and then both checks of the message fail.
        QString Raised;
        try {
            ((*Tree).*C.Save)(Name);
        } catch (const EStreamError& E) {
            Raised = E.Message();
        }
        EXPECT_TRUE(Raised.contains(Name)) << Raised.toStdString();
        // The reason is taken from the system at run time, since its wording depends on the
        // platform and language.
        EXPECT_TRUE(Raised.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << Raised.toStdString();
        EXPECT_EQ(ReadFileBytes(Name), Old);
        EXPECT_EQ(Disk.Names(), QStringList{QLatin1String(C.Name)});
        Disk.Free();
        ((*Tree).*C.Save)(Name);
        EXPECT_TRUE(ReadFileBytes(Name).size() > 40);
        EXPECT_NE(ReadFileBytes(Name), Old);
        // The next case expects its own file to be the only one on the disk.
        QFile::remove(Name);
    }
}

TEST(IniTreeFiles, DamagedFileIsKeptAsBackup)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("Options.ini"));
    // The start of a good file, then the zero-filled blocks a crash leaves.
    QByteArray Damaged("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0", 22);
    // The length of 22 is given because the literal contains zero bytes: 2 for the mark and 10
    // each for "[S]" and "k=1" with their line ends. The 64 zero bytes added here read as 32 NUL
    // characters.
    Damaged.append(QByteArray(64, '\0'));
    EXPECT_TRUE(WriteFileBytes(Name, Damaged));

    auto Tree = NewTree();
    // The load raises, yet the tree keeps the entries read before the damage. A caller that
    // catches the error can go on working with them.
    EXPECT_THROW(Tree->LoadFromFile(Name), EIniTree);
    ASSERT_TRUE(Tree->SelectSection(QStringLiteral("S")));  // what was read before stays
    EXPECT_EQ(Tree->ReadInteger(QStringLiteral("k"), 0), 1);
    Tree->WriteInteger(QStringLiteral("k"), 2);
    // No copy can be made (folders stand in the place of every name a copy may take): the
    // damaged file is not replaced.
    for (int I = 1; I <= 100; ++I)
        ASSERT_TRUE(QDir(Dir.path()).mkdir(I == 1 ? QStringLiteral("Options.ini.bad") : QStringLiteral("Options.ini-%1.bad").arg(I)));
    // With folders standing under all 100 names no backup can be made, and the save must give up
    // before it touches the damaged file.
    EXPECT_THROW(Tree->SaveToFile(Name), EFCreateError);
    EXPECT_EQ(ReadFile(Name), Damaged);
    ASSERT_TRUE(QDir(Dir.path()).rmdir(QStringLiteral("Options.ini.bad")));
    // One free name is enough: the damaged bytes go to it first, then the new content replaces the
    // file.
    Tree->SaveToFile(Name);
    EXPECT_EQ(ReadFile(Name + QStringLiteral(".bad")), Damaged);
    auto Back = NewTree();
    Back->LoadFromFile(Name);
    Back->SelectSection(QStringLiteral("S"));
    EXPECT_EQ(Back->ReadInteger(QStringLiteral("k"), 0), 2);

    // A file that loaded well is replaced without a copy.
    QFile::remove(Name + QStringLiteral(".bad"));
    Back->SaveToFile(Name);
    Tree->SaveToFile(Name);  // its damage was handled by the first save
    // The earlier backup was removed above, so its absence now shows that neither of the two saves
    // made another.
    EXPECT_FALSE(QFile::exists(Name + QStringLiteral(".bad")));
}

TEST(IniTreeRoutines, DefaultIniFileName)
{
    EXPECT_EQ(DefaultIniFileName(), QStringLiteral("test_Common.ini"));
}

TEST(IniTreeRoutines, FormPlacementTexts)
{
    const QSize Screen(1024, 768);
    QWidget Form;
    Form.setGeometry(10, 20, 300, 200);
    // The last four items are left, top, right and bottom, not a width and height: 10 + 300 gives
    // 310 and 20 + 200 gives 220.
    EXPECT_EQ(FormPlacementToStr(&Form, Screen), QStringLiteral("0, 0, 0, 0, 0, 10, 20, 310, 220"));

    StrToFormPlacement(QStringLiteral("0, 0, 0, 0, 0, 30, 40, 330, 240"), &Form, Screen);
    EXPECT_EQ(Form.geometry(), QRect(30, 40, 300, 200));
    // An item that is no number keeps the current value.
    StrToFormPlacement(QStringLiteral("x, 0, 0, 0, 0, y, 50, 330, 250"), &Form, Screen);
    // The left item "y" is no number, so the left edge stays at 30. With top 50, right 330 and
    // bottom 250 the size is still 300 by 200.
    EXPECT_EQ(Form.geometry(), QRect(30, 50, 300, 200));
    EXPECT_FALSE(Form.isMaximized());

    StrToFormPlacement(QStringLiteral("2, -1, -1, -8, -8, 30, 40, 330, 240"), &Form, Screen);
    EXPECT_TRUE(Form.isMaximized());
    // The first item holds the window state: 2 stands for maximized, both when read and when
    // written.
    EXPECT_TRUE(FormPlacementToStr(&Form, Screen).startsWith(QStringLiteral("2, ")));

    // A window beyond the screen's right and bottom edges comes back to the edge.
    QWidget Far;
    Far.setGeometry(2000, 900, 100, 50);
    EXPECT_EQ(FormPlacementToStr(&Far, Screen), QStringLiteral("0, 0, 0, 0, 0, 0, 0, 100, 50"));

    // Not nine items: the designed position moves to 64, 64 and shrinks to the screen.
    struct Case {
        const char16_t* Text;
        // An invalid QVariant leaves the property unset, which counts the same as 0 here. With 1
        // the window keeps its designed geometry even though the text has too few items.
        QVariant Position;
        QRect Expected;
    };
    for (const Case& C : {Case{u"0, 0, 0, 0, 0, 30, 40, 330", QVariant(), QRect(64, 64, 704, 528)},
                          Case{u"", QVariant(0), QRect(64, 64, 704, 528)},
                          Case{u"0, 0, 0, 0, 0, 30, 40, 330", QVariant(1), QRect(5, 6, 900, 700)}}) {
        QWidget W;
        W.setProperty("Position", C.Position);
        W.setGeometry(5, 6, 900, 700);
        StrToFormPlacement(QString::fromUtf16(C.Text), &W, Screen);
        EXPECT_EQ(W.geometry(), C.Expected) << QString::fromUtf16(C.Text).toStdString();
    }
}

// An editor writes UTF-8 without a byte-order mark; the file reads as UTF-8, not as Shift_JIS
// mojibake, and the tree writes its own charset again when saved.
TEST(IniTreeFormat, HandEditedUtf8WithoutBomReadsAsUtf8)
{
    auto T = NewTree();
    T->LoadFromFile(Fixture("hand-edited-utf8.ini"));
    ASSERT_TRUE(T->SelectSection(QStringLiteral("表示")));
    EXPECT_EQ(T->ReadString(QStringLiteral("Title"), QString()), QStringLiteral("日本語のタイトル"));
    EXPECT_EQ(T->ReadInteger(QStringLiteral("Width"), 0), 640);
    // SavedText also checks for the UTF-16LE mark, so this shows that the charset of the file read
    // does not carry over to the next save.
    EXPECT_EQ(SavedText(*T), QStringLiteral("[表示]\r\n  Title=日本語のタイトル\r\n  Width=640\r\n\r\n"));
}

TEST(IniTreeFormat, SectionNamesWithLineBreaksAreRefused)
{
    // "[a<CR><LF>b]" was written as "[a  b]" and read back as another section.
    const QString Bad[] = {u"a\r\nb"_s, u"a\nb"_s, u"\r"_s, QStringLiteral("a") + QChar(0)};
    for (const QString& Name : Bad) {
        SCOPED_TRACE(Name.toStdString());
        auto Tree = NewTree();
        EXPECT_THROW(Tree->OpenSection(Name), EIniTree);
        // The name is refused before a section is created, so the tree stays empty.
        EXPECT_EQ(Tree->GetRoot()->ChildCount(), 0);
        // One that got in some other way is refused on saving; nothing is written.
        Tree->OpenSection(QStringLiteral("S"))->Name = Name;
        // Assigning Name directly passes by the check in OpenSection, which is why saving has to
        // check the names again.
        TMemoryStream M;
        EXPECT_THROW(Tree->SaveToStream(&M), EIniTree);
        // Not even the byte-order mark is written: the names are checked before the first byte
        // goes out.
        EXPECT_EQ(M.Size(), 0);
    }
    // Blanks and other characters stay part of the name and read back.
    auto Tree = NewTree();
    // The second name is written as "[a]b]", so the reader must not end the name at the first
    // bracket.
    for (const QString& Name : {u" a b "_s, u"a]b"_s, u"\u0001"_s}) {
        Tree->OpenSection(Name);
        Tree->WriteString(QStringLiteral("k"), QStringLiteral("v"));
    }
    auto Back = NewTree();
    LoadText(*Back, SavedText(*Tree));
    EXPECT_EQ(SavedText(*Back), SavedText(*Tree));
    ASSERT_TRUE(Back->SelectSection(u" a b "_s));
    EXPECT_EQ(Back->ReadString(QStringLiteral("k"), QString()), QStringLiteral("v"));
}

TEST(IniTreeFormat, KeysThatCannotReadBackAreRefused)
{
    // The format has no escape: such a key was written and read back as something else (the
    // key "[Evil" with the value "]" opened a section named "Evil=").
    // Blanks and controls at either end are trimmed away on reading, and a line break or NUL
    // was written as a blank.
    const QString Bad[] = {u"[Evil"_s, u"a=b"_s, u"="_s, u";c"_s, u"//c"_s, u"<L>"_s, u"  [x"_s, u"\t;x"_s,
                           u"\n<x"_s, u" a"_s, u"a "_s, u"a\t"_s, u"a\r\nb"_s, u"a\nb"_s, u"a\rb"_s,
                           QStringLiteral("a") + QChar(0) + u"b", QChar(0) + QStringLiteral("a"),
                           u"\u0001a"_s, u"a\u0001"_s, u"\u001Fa"_s};
    for (const QString& K : Bad) {
        SCOPED_TRACE(K.toStdString());
        auto Tree = NewTree();
        Tree->OpenSection(QStringLiteral("S"));
        try {
            Tree->WriteString(K, QStringLiteral("]"));
            ADD_FAILURE() << "no error";
        } catch (const EIniTree& E) {
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("TIniTree.WriteValue:\r\n")));
            // The message ends with the key exactly as it was passed, blanks and control
            // characters included.
            EXPECT_TRUE(E.Message().endsWith(K));
        }
        EXPECT_THROW(Tree->WriteBool(K, true), EIniTree);
        EXPECT_THROW(Tree->WriteInteger(K, 1), EIniTree);
        EXPECT_THROW(Tree->AddNode(Tree->Current(), K), EIniTree);
        // None of the four refused calls may leave an entry behind.
        EXPECT_EQ(Tree->Current()->ChildCount(), 0);

        // A key that got in some other way is refused on saving; nothing is written.
        Tree->WriteString(QStringLiteral("ok"), QStringLiteral("1"));
        // Renaming a valid entry directly avoids the check made on writing, so the one made on
        // saving is what gets tested here.
        AsIniEntry(Tree->Current(), 0)->Name = K;
        TMemoryStream M;
        EXPECT_THROW(Tree->SaveToStream(&M), EIniTree);
        EXPECT_EQ(M.Size(), 0);
    }

    // Keys that only look odd are written and read back as they are; list lines are not keys.
    auto Tree = NewTree();
    Tree->OpenSection(QStringLiteral("S"));
    // Markers are harmless away from the start of a key, and controls away from its ends. An empty
    // key is allowed too, as it reads back from "=v".
    const char16_t* const Good[] = {u"a[b", u"x;y", u"a/b//c", u"k<>", u"", u"日本語", u"a b", u"a\u0001b"};
    for (const char16_t* Key : Good)
        Tree->WriteString(QString::fromUtf16(Key), QStringLiteral("v"));
    Tree->OpenSection(QStringLiteral("L"));
    Tree->SetIniListSection(Tree->Current(), true);
    // In a list section the whole text is one line, so "=" does not separate anything and is
    // allowed.
    Tree->WriteString(QStringLiteral("x=1"), QString());
    auto Back = NewTree();
    LoadText(*Back, SavedText(*Tree));
    EXPECT_EQ(SavedText(*Back), SavedText(*Tree));
    ASSERT_TRUE(Back->SelectSection(QStringLiteral("S")));
    for (const char16_t* Key : Good)
        EXPECT_EQ(Back->ReadString(QString::fromUtf16(Key), QString()), QStringLiteral("v"));
}

TEST(IniTreeLoad, NearLinearInAnyKeyOrder)
{
    // Keys in descending order each went to the front of the section's vector: quadratic.
    const int Count = 100000;
    // Returns the seconds one load takes. The numbers are padded to six digits so that text order
    // equals number order. Ascending keys run from 0 to 99999 and descending ones from 100000 to
    // 1; both runs hold k000001, so the extra line at the end replaces an entry and the count
    // stays at 100000.
    auto LoadSeconds = [Count](bool Descending) {
        QString Text = QStringLiteral("[S]\r\n");
        for (int I = 0; I < Count; ++I)
            Text += QStringLiteral("k%1=%2\r\n").arg(Descending ? Count - I : I, 6, 10, QLatin1Char('0')).arg(I);
        Text += QStringLiteral("k000001=last\r\n");  // a later duplicate wins
        auto Tree = NewTree();
        QElapsedTimer Timer;
        // The clock starts after the text is built, so that work does not blur the comparison.
        Timer.start();
        LoadText(*Tree, Text);
        const double Seconds = Timer.nsecsElapsed() / 1e9;
        EXPECT_TRUE(Tree->SelectSection(QStringLiteral("S")));
        EXPECT_EQ(Tree->Current()->ChildCount(), Count);
        EXPECT_EQ(Tree->ReadString(QStringLiteral("K000001"), QString()), QStringLiteral("last"));
        // Each name must be strictly less than the next, which proves both the sorting and the
        // absence of duplicates.
        for (int I = 1; I < Tree->Current()->ChildCount(); ++I)
            EXPECT_LT(CompareIniNames(Tree->GetIniChild(Tree->Current(), I - 1)->Name,
                                      Tree->GetIniChild(Tree->Current(), I)->Name), 0);
        return Seconds;
    };
    const auto [Ascending, Descending] = BetterOfTwoRoundsInTurn(LoadSeconds);
    // The bound is relative, so it holds on slow machines, and the half second absorbs noise in
    // short runs. If ascending takes 0.2 s, descending may take up to 1.1 s.
    EXPECT_LT(Descending, 3 * Ascending + 0.5) << Ascending << " s ascending";
}
