#include "bookmarks/StoreFiles.h"

#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/BrowserGroups.h"
#include "bookmarks/HistoryLists.h"
#include "bookmarks/SearchEngines.h"
#include "bookmarks/SearchTexts.h"
#include "support/StoreTesting.h"

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The warnings logged while the object lives.
class WarningLog {
public:
    WarningLog() { FPrevious = qInstallMessageHandler(&Handler); }
    ~WarningLog() { qInstallMessageHandler(FPrevious); }
    QStringList Lines() const { return Captured(); }

private:
    static QStringList& Captured()
    {
        static QStringList L;
        return L;
    }
    static void Handler(QtMsgType Type, const QMessageLogContext&, const QString& Message)
    {
        if (Type == QtWarningMsg)
            Captured() << Message;
    }
    QtMessageHandler FPrevious;

public:
    static void Reset() { Captured().clear(); }
};

// The XML stores of the browser, each filled with a few entries whose texts are Text.
struct StoreCase {
    const char* FileName;
    // Fills a new store with Count entries titled Text and saves it as Name.
    std::function<void(const QString& Name, const QString& Text, int Count)> Save;
    // Loads Name into a new store: the result, the entries read and whether the store counts the
    // file as damaged; Title is the first entry's text.
    std::function<bool(const QString& Name, int& Entries, bool& Damaged, QString& Title)> Load;
};

const StoreCase& Store(int Index)
{
    static const StoreCase Cases[] = {
        {"SearchEngine.xml",
         [](const QString& Name, const QString& Text, int Count) {
             auto T = TCustomTree::New<TSearchEngineTree>();
             for (int I = 0; I < Count; ++I) {
                 T->CurrentClassID = TSearchEngineNode::EngineClassID;
                 auto* E = static_cast<TSearchEngineNode*>(T->TCustomTree::AddChild(nullptr));
                 E->Title = Text;
                 E->First = QStringLiteral("http://s.example/?q=");
             }
             T->Save(Name);
         },
         [](const QString& Name, int& Entries, bool& Damaged, QString& Title) {
             auto T = TCustomTree::New<TSearchEngineTree>();
             const bool Ok = T->Load(Name);
             Entries = T->Count();
             Damaged = T->StoreFile().Damaged();
             Title = Entries > 0 ? static_cast<TSearchEngineNode*>(T->GetNode(0))->Title : QString();
             return Ok;
         }},
        {"SearchText.xml",
         [](const QString& Name, const QString& Text, int Count) {
             auto T = TCustomTree::New<TSearchTextTree>();
             for (int I = 0; I < Count; ++I)
                 T->AddSearchText(Text + QString::number(I), nullptr);
             T->Save(Name);
         },
         [](const QString& Name, int& Entries, bool& Damaged, QString& Title) {
             auto T = TCustomTree::New<TSearchTextTree>();
             const bool Ok = T->Load(Name);
             Entries = T->Count();
             Damaged = T->StoreFile().Damaged();
             Title = Entries > 0 ? T->GetItem(Entries - 1)->Text : QString();
             return Ok;
         }},
        {"Groups.xml",
         [](const QString& Name, const QString& Text, int Count) {
             auto T = TCustomTree::New<TBrowserGroupTree>();
             for (int I = 0; I < Count; ++I)
                 T->AddGroup(Text + QString::number(I));
             T->Save(Name);
         },
         [](const QString& Name, int& Entries, bool& Damaged, QString& Title) {
             auto T = TCustomTree::New<TBrowserGroupTree>();
             const bool Ok = T->Load(Name);
             T->DetachFactoryNode();
             Entries = T->Root()->ChildCount();
             Damaged = T->StoreFile().Damaged();
             Title = Entries > 0 ? static_cast<TBrowserGroupNode*>(T->Root()->Children(0))->Title : QString();
             return Ok;
         }},
        {"Closed.xml",
         [](const QString& Name, const QString& Text, int Count) {
             TBrowserRecentryList L;
             for (int I = 0; I < Count; ++I) {
                 auto R = std::make_unique<TBrowserRecentryRec>();
                 R->Title = Text;
                 R->URL = QStringLiteral("http://r.example/%1").arg(I);
                 R->LastVisit = 40000;
                 L.AddRecord(std::move(R));
             }
             L.Save(Name);
         },
         [](const QString& Name, int& Entries, bool& Damaged, QString& Title) {
             TBrowserRecentryList L;
             const bool Ok = L.Load(Name);
             Entries = L.Count();
             Damaged = !Ok && QFile::exists(Name);
             Title = Entries > 0 ? L.Items(0)->Title : QString();
             return Ok;
         }},
    };
    return Cases[Index];
}
constexpr int StoreCount = 4;

} // namespace

TEST(StoreFiles, CutOffXMLStoresAreIncompleteAndKept)
{
    // A SearchEngine.xml of 30 engines cut to a quarter loaded 8 of them as complete, and the
    // next save wrote those 8 over the file without a copy.
    for (int I = 0; I < StoreCount; ++I) {
        const StoreCase& C = Store(I);
        SCOPED_TRACE(C.FileName);
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QString::fromLatin1(C.FileName));
        C.Save(Name, QStringLiteral("entry"), 30);
        const QByteArray Whole = ReadFileBytes(Name);
        int Entries = 0;
        bool Damaged = true;
        QString Title;
        ASSERT_TRUE(C.Load(Name, Entries, Damaged, Title));
        ASSERT_EQ(Entries, 30);
        EXPECT_FALSE(Damaged);

        for (const double Part : {0.25, 0.5, 0.97}) {
            SCOPED_TRACE(Part);
            const QByteArray Cut = Whole.left(qsizetype(Whole.size() * Part) & ~qsizetype(1));
            ASSERT_TRUE(WriteFileBytes(Name, Cut));
            EXPECT_FALSE(C.Load(Name, Entries, Damaged, Title));
            EXPECT_TRUE(Damaged);
            // What stands before the cut is read, each entry whole, so that the save writes it
            // back (the cut bytes kept as ".bad" beside it).
            if (Part >= 0.5) {
                EXPECT_GT(Entries, 0);
            }
            EXPECT_LT(Entries, 30);
            if (Entries > 0) {
                EXPECT_TRUE(Title.startsWith(QStringLiteral("entry"))) << Title.toStdString();
            }
        }
    }
}

// The XML reader passes over a NUL inside the text, and the stores saved such a file over
// without a copy; now the damaged bytes are kept beside it before the save, once.
TEST(StoreFiles, XMLStoreWithANulInsideIsKeptAsideBeforeTheSave)
{
    for (int I = 0; I < StoreCount; ++I) {
        const StoreCase& C = Store(I);
        SCOPED_TRACE(C.FileName);
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QString::fromLatin1(C.FileName));
        C.Save(Name, QStringLiteral("entry"), 3);
        QByteArray Damaged = ReadFileBytes(Name);
        Damaged.insert(Damaged.size() / 2 & ~qsizetype(1), QByteArray(4, '\0'));
        ASSERT_TRUE(WriteFileBytes(Name, Damaged));
        int Entries = 0;
        bool Flagged = false;
        QString Title;
        C.Load(Name, Entries, Flagged, Title);
        C.Save(Name, QStringLiteral("entry"), 3);
        EXPECT_EQ(ReadFileBytes(Name + QStringLiteral(".bad")), Damaged);
        C.Save(Name, QStringLiteral("entry"), 3);
        EXPECT_FALSE(QFile::exists(Name + QStringLiteral("-2.bad")));
    }
}

TEST(StoreFiles, StaleTemporariesOfASaveAreRemovedByTheNext)
{
    // A kill during a save left "History.dat.JnEAnW" beside the store for good.
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("History.dat"));
    const QStringList Stale = {QStringLiteral("History.dat.JnEAnW"), QStringLiteral("History.dat.a1b2c3"),
                               QStringLiteral("History.dat.Q9XZ0k")};
    const QStringList Kept = {QStringLiteral("History.dat.backup"), QStringLiteral("History.dat.bak"),
                              QStringLiteral("History.dat.JnEAnWx"), QStringLiteral("Other.dat.JnEAnW"),
                              QStringLiteral("History.dat.Jn-AnW")};
    for (const QString& F : Stale + Kept)
        ASSERT_TRUE(WriteFileBytes(Dir.filePath(F), "x"));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("History.dat.FoLDer")));
    TStoreFile S;
    S.Save(Name, "new");
    EXPECT_EQ(ReadFileBytes(Name), QByteArray("new"));
    for (const QString& F : Stale)
        EXPECT_FALSE(QFile::exists(Dir.filePath(F))) << F.toStdString();
    for (const QString& F : Kept)
        EXPECT_TRUE(QFile::exists(Dir.filePath(F))) << F.toStdString();
    EXPECT_TRUE(QFileInfo(Dir.filePath(QStringLiteral("History.dat.FoLDer"))).isDir());

    // The bookmark file's own save does the same.
    const QString Bookmarks = Dir.filePath(QStringLiteral("Bookmark.xml"));
    ASSERT_TRUE(WriteFileBytes(Bookmarks + QStringLiteral(".Xy12Zq"), "x"));
    auto T = TCustomTree::New<TBookmarkMenuTree>();
    T->SaveToXMLFile(Bookmarks);
    EXPECT_FALSE(QFile::exists(Bookmarks + QStringLiteral(".Xy12Zq")));
}

TEST(StoreFiles, ControlCharactersAreLeftOutOfXMLAndLogged)
{
    // XML 1.0 has no form for them: a title holding U+0001 made files that other readers
    // (xmllint) refuse.
    const QString Raw = QStringLiteral("a\u0001b\u001Bc\u0008d\te");
    const QString Clean = QStringLiteral("abcd\te");
    for (int I = 0; I < StoreCount; ++I) {
        const StoreCase& C = Store(I);
        SCOPED_TRACE(C.FileName);
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QString::fromLatin1(C.FileName));
        WarningLog Log;
        WarningLog::Reset();
        C.Save(Name, Raw, 2);
        const QByteArray Bytes = ReadFileBytes(Name);
        if (HaveXmllint()) {
            EXPECT_EQ(XmllintErrors(Bytes), QString());
        }
        QXmlStreamReader Strict(Utf16Text(Bytes));
        while (!Strict.atEnd())
            Strict.readNext();
        EXPECT_FALSE(Strict.hasError()) << Strict.errorString().toStdString();
        ASSERT_EQ(Log.Lines().size(), 1);
        EXPECT_TRUE(Log.Lines()[0].contains(Name)) << Log.Lines()[0].toStdString();
        int Entries = 0;
        bool Damaged = false;
        QString Title;
        ASSERT_TRUE(C.Load(Name, Entries, Damaged, Title));
        EXPECT_TRUE(Title.startsWith(Clean)) << Title.toStdString();
    }

    // The bookmark file, and its binary form, which keeps them.
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("Bookmark.xml"));
    auto T = TCustomTree::New<TBookmarkMenuTree>();
    T->CurrentClassID = ntItem;
    auto* B = static_cast<TBookmarkItemNode*>(T->TCustomTree::AddChild(nullptr));
    B->SetCaption(Raw);
    B->Desc = Raw;
    B->Href = QStringLiteral("http://x.example/\u0007");
    {
        WarningLog Log;
        WarningLog::Reset();
        T->SaveToXMLFile(Name);
        ASSERT_EQ(Log.Lines().size(), 1);
        EXPECT_TRUE(Log.Lines()[0].contains(Name));
    }
    const QByteArray Bytes = ReadFileBytes(Name);
    if (HaveXmllint()) {
        EXPECT_EQ(XmllintErrors(Bytes), QString());
    }
    auto Back = TCustomTree::New<TBookmarkMenuTree>();
    Back->LoadFromXMLFile(Name);
    ASSERT_EQ(Back->Count(), 1);
    EXPECT_EQ(Back->GetFirstNode()->GetCaption(), Clean);
    EXPECT_EQ(static_cast<TBookmarkItemNode*>(Back->GetNode(0))->Desc, Clean);

    TMemoryStream Binary;
    T->SaveToStream(&Binary);
    Binary.Seek(0, soFromBeginning);
    auto FromBinary = TCustomTree::New<TBookmarkMenuTree>();
    FromBinary->LoadFromStream(&Binary);
    ASSERT_EQ(FromBinary->Count(), 1);
    EXPECT_EQ(FromBinary->GetFirstNode()->GetCaption(), Raw);
}
