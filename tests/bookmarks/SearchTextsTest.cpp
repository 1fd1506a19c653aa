#include "bookmarks/SearchTexts.h"

#include "support/StoreTesting.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Trees {
    Trees()
    {
        Engines = TCustomTree::New<TSearchEngineTree>();
        for (const char* Title : {"Google", "AT&T <x>"}) {
            Engines->CurrentClassID = TSearchEngineNode::EngineClassID;
            auto* E = static_cast<TSearchEngineNode*>(Engines->TCustomTree::AddChild(nullptr));
            E->Title = QString::fromLatin1(Title);
            E->Icon = 4;
        }
        Texts = TCustomTree::New<TSearchTextTree>();
        Texts->EngineTree = Engines.get();
    }
    TSearchEngineNode* Engine(int I) { return static_cast<TSearchEngineNode*>(Engines->GetNode(I)); }

    std::unique_ptr<TSearchEngineTree> Engines;
    std::unique_ptr<TSearchTextTree> Texts;
};

QStringList Entries(TSearchTextTree* T)
{
    QStringList R;
    for (int I = 0; I < T->Count(); ++I) {
        TSearchTextNode* N = T->GetItem(I);
        R << N->Text + u'|' + (N->Engine ? N->Engine->Title : u"-"_qs);
    }
    return R;
}

const QString GoldenTexts = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n"
    "<items>\r\n"
    "  <item>\r\n"
    "    <text>AT&amp;T &lt;x&gt;</text>\r\n"
    "    <engine>AT&amp;T &lt;x&gt;</engine>\r\n"
    "  </item>\r\n"
    "  <item>\r\n"
    "    <text>検索語</text>\r\n"
    "  </item>\r\n"
    "  <item>\r\n"
    "    <text>&quot;quoted&quot;</text>\r\n"
    "    <engine>Google</engine>\r\n"
    "  </item>\r\n"
    "</items>\r\n");

}  // namespace

// AT&T <x> survives a save and a load, and the file is well-formed XML.
TEST(SearchTextXml, SavesTheGoldenFormAndReadsItBack)
{
    Trees F;
    F.Texts->AddSearchText(u"\"quoted\""_qs, F.Engine(0));
    F.Texts->AddSearchText(u"検索語"_qs, nullptr);
    F.Texts->AddSearchText(u"AT&T <x>"_qs, F.Engine(1));
    const QByteArray Bytes = SavedBytes([&](TStream* S) { F.Texts->SaveToXMLStream(S); });
    EXPECT_EQ(Bytes.toHex(), Utf16File(GoldenTexts).toHex());
    if (HaveXmllint()) {
        EXPECT_EQ(XmllintErrors(Bytes), QString());
    }

    Trees G;
    TMemoryStream S(Bytes);
    G.Texts->LoadFromXMLStream(&S);
    EXPECT_EQ(Entries(G.Texts.get()), (QStringList{u"AT&T <x>|AT&T <x>"_qs, u"検索語|-"_qs, u"\"quoted\"|Google"_qs}));
    EXPECT_EQ(G.Texts->GetItem(0)->Engine, G.Engine(1));

    // Written raw, as older files are, the quotes read the same.
    Trees H;
    TMemoryStream Raw(Utf16File(QString(GoldenTexts).replace(u"&quot;"_qs, u"\""_qs)));
    H.Texts->LoadFromXMLStream(&Raw);
    EXPECT_EQ(Entries(H.Texts.get()), Entries(G.Texts.get()));
}

// An engine title that no longer exists reads as no engine (image 65534); without an engine
// tree every entry reads without one.
TEST(SearchTextXml, UnknownEnginesReadAsNone)
{
    Trees F;
    const QByteArray Bytes = Utf16File(u"<items><item><text>a</text><engine>Gone</engine></item>"
                                       "<item><text>b</text><engine>Google</engine><other>x</other></item></items>"_qs);
    TMemoryStream S(Bytes);
    F.Texts->LoadFromXMLStream(&S);
    EXPECT_EQ(Entries(F.Texts.get()), (QStringList{u"a|-"_qs, u"b|Google"_qs}));
    int Image = -1;
    bool Ghosted = false;
    F.Texts->GetItem(0)->GetImageIndex(nullptr, nullptr, ikNormal, 1, Ghosted, Image);
    EXPECT_EQ(Image, 65534);
    F.Texts->GetItem(1)->GetImageIndex(nullptr, nullptr, ikNormal, 1, Ghosted, Image);
    EXPECT_EQ(Image, 4);
    QString Text;
    F.Texts->GetItem(1)->GetText(nullptr, nullptr, 1, ttNormal, Text);
    EXPECT_EQ(Text, u"Google"_qs);
    F.Texts->GetItem(1)->GetText(nullptr, nullptr, 0, ttNormal, Text);
    EXPECT_EQ(Text, u"b"_qs);

    F.Texts->EngineTree = nullptr;
    TMemoryStream Again(Bytes);
    F.Texts->LoadFromXMLStream(&Again);
    EXPECT_EQ(Entries(F.Texts.get()), (QStringList{u"a|-"_qs, u"b|-"_qs}));
}

TEST(SearchTextTree, AddSearchTextMovesRepeatsAndTrimsNewTexts)
{
    Trees F;
    TSearchTextTree* T = F.Texts.get();
    EXPECT_EQ(T->MaxCount(), 50);
    T->SetMaxCount(3);
    T->AddSearchText(u"one"_qs, nullptr);
    T->AddSearchText(u"two"_qs, F.Engine(0));
    T->AddSearchText(u"three"_qs, nullptr);
    // A repeat moves first with its new engine; nothing is dropped.
    T->AddSearchText(u"one"_qs, F.Engine(1));
    EXPECT_EQ(Entries(T), (QStringList{u"one|AT&T <x>"_qs, u"three|-"_qs, u"two|Google"_qs}));
    // Letter case counts; a new text drops the oldest.
    T->AddSearchText(u"ONE"_qs, nullptr);
    EXPECT_EQ(Entries(T), (QStringList{u"ONE|-"_qs, u"one|AT&T <x>"_qs, u"three|-"_qs}));

    T->SetMaxCount(50);
    for (int I = 0; I < 50; ++I)
        T->AddSearchText(u"t%1"_qs.arg(I), nullptr);
    EXPECT_EQ(T->Count(), 50);
    T->SetMaxCount(10);
    EXPECT_EQ(T->Count(), 10);
    EXPECT_EQ(T->GetItem(0)->Text, u"t49"_qs);
    EXPECT_EQ(T->GetItem(9)->Text, u"t40"_qs);
    EXPECT_EQ(T->GetItem(10), nullptr);

    // A negative maximum counts as 0.
    T->SetMaxCount(-1);
    EXPECT_EQ(T->MaxCount(), 0);
    EXPECT_EQ(T->Count(), 0);
    T->AddSearchText(u"x"_qs, nullptr);
    EXPECT_EQ(T->Count(), 0);
}

TEST(SearchTextStore, LoadAndSaveTheFile)
{
    Trees F;
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(u"SearchText.xml"_qs);
    EXPECT_FALSE(F.Texts->Load(Name));
    EXPECT_FALSE(F.Texts->StoreFile().Damaged());
    F.Texts->AddSearchText(u"AT&T <x>"_qs, F.Engine(1));
    F.Texts->Save(Name);
    Trees G;
    EXPECT_TRUE(G.Texts->Load(Name));
    EXPECT_EQ(Entries(G.Texts.get()), QStringList{u"AT&T <x>|AT&T <x>"_qs});
    EXPECT_FALSE(QFile::exists(Name + u".bad"_qs));

    const QByteArray Broken = Utf16File(u"<items><item><text>a</engine></item></items>"_qs);
    ASSERT_TRUE(WriteFileBytes(Name, Broken));
    EXPECT_FALSE(G.Texts->Load(Name));
    EXPECT_EQ(G.Texts->Count(), 0);
    G.Texts->Save(Name);
    EXPECT_EQ(ReadFileBytes(Name + u".bad"_qs), Broken);
}
