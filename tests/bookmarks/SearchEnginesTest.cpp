#include "bookmarks/SearchEngines.h"

#include "RUV/RuvImages.h"
#include "platform/ImageList.h"
#include "support/StoreTesting.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<TSearchEngineTree> NewTree()
{
    return TCustomTree::New<TSearchEngineTree>();
}

TSearchEngineNode* AddEngine(TSearchEngineTree* T, TCustomNode* Parent, const QString& Title)
{
    T->CurrentClassID = TSearchEngineNode::EngineClassID;
    auto* E = static_cast<TSearchEngineNode*>(T->TCustomTree::AddChild(Parent));
    E->Title = Title;
    return E;
}

TGroupNode* AddGroup(TSearchEngineTree* T, TCustomNode* Parent, const QString& Title)
{
    T->CurrentClassID = TGroupNode::GroupClassID;
    auto* G = static_cast<TGroupNode*>(T->TCustomTree::AddChild(Parent));
    G->Title = Title;
    G->SetExpanded(true);
    G->BgColor = clWindow;
    return G;
}

QByteArray SaveXML(TSearchEngineTree* T)
{
    return SavedBytes([&](TStream* S) { T->SaveToXMLStream(S); });
}

std::unique_ptr<TSearchEngineTree> LoadXML(const QByteArray& Bytes)
{
    auto T = NewTree();
    TMemoryStream S(Bytes);
    T->LoadFromXMLStream(&S);
    return T;
}

const QString GoldenEngines = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n"
    "<document>\r\n"
    "  <item>\r\n"
    "    <title>Google</title>\r\n"
    "    <first>http://www.google.com/search?hl=ja&amp;q=</first>\r\n"
    "    <last>&amp;ie=UTF-8</last>\r\n"
    "    <lock>1</lock>\r\n"
    "    <encode>2</encode>\r\n"
    "    <shortcut>Ctrl+G</shortcut>\r\n"
    "    <icon>3</icon>\r\n"
    "  </item>\r\n"
    "  <group>\r\n"
    "    <title>買い物</title>\r\n"
    "    <item>\r\n"
    "      <title>AT&amp;T &lt;x&gt;</title>\r\n"
    "      <first>http://s/?q=</first>\r\n"
    "      <last>&amp;a=&quot;b&quot;</last>\r\n"
    "      <lock>0</lock>\r\n"
    "      <encode>1</encode>\r\n"
    "      <shortcut>Shift+Ctrl+Alt+F12</shortcut>\r\n"
    "      <icon>0</icon>\r\n"
    "      <bho>1</bho>\r\n"
    "      <securities>SJ-----</securities>\r\n"
    "    </item>\r\n"
    "  </group>\r\n"
    "  <item>\r\n"
    "    <title>-</title>\r\n"
    "    <first></first>\r\n"
    "    <last></last>\r\n"
    "    <lock>0</lock>\r\n"
    "    <encode>0</encode>\r\n"
    "    <shortcut></shortcut>\r\n"
    "    <icon>0</icon>\r\n"
    "  </item>\r\n"
    "</document>\r\n");

std::unique_ptr<TSearchEngineTree> GoldenTree()
{
    auto T = NewTree();
    TSearchEngineNode* G = AddEngine(T.get(), nullptr, u"Google"_qs);
    G->First = u"http://www.google.com/search?hl=ja&q="_qs;
    G->Last = u"&ie=UTF-8"_qs;
    G->Lock = true;
    G->Encode = 2;
    G->ShortCut = QKeySequence(Qt::CTRL | Qt::Key_G);
    G->Icon = 3;
    TGroupNode* Shops = AddGroup(T.get(), nullptr, u"買い物"_qs);
    TSearchEngineNode* A = AddEngine(T.get(), Shops, u"AT&T <x>"_qs);
    A->First = u"http://s/?q="_qs;
    A->Last = u"&a=\"b\""_qs;
    A->Encode = 1;
    A->ShortCut = QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_F12);
    A->BHO = true;
    A->Securities = u"SJ-----"_qs;
    AddEngine(T.get(), nullptr, u"-"_qs);
    return T;
}

QString Fields(const TSearchEngineNode* E)
{
    return QStringList{E->Title, E->First, E->Last, QString::number(E->Lock), QString::number(E->Encode),
                       E->ShortCut.toString(), QString::number(E->Icon), QString::number(E->BHO), E->Securities}
        .join(u'|');
}

}  // namespace

TEST(SearchEngineXml, SavesTheGoldenFormAndReadsItBack)
{
    auto T = GoldenTree();
    const QByteArray Bytes = SaveXML(T.get());
    EXPECT_EQ(Bytes.toHex(), Utf16File(GoldenEngines).toHex());
    if (HaveXmllint()) {
        EXPECT_EQ(XmllintErrors(Bytes), QString());
    }
    // The binary stream operations write the XML form too.
    EXPECT_EQ(SavedBytes([&](TStream* S) { T->SaveToStream(S); }), Bytes);

    auto Again = LoadXML(Bytes);
    ASSERT_EQ(Again->Count(), T->Count());
    for (int I = 0; I < T->Count(); ++I) {
        auto* E = dynamic_cast<TSearchEngineNode*>(T->GetNode(I));
        auto* F = dynamic_cast<TSearchEngineNode*>(Again->GetNode(I));
        ASSERT_EQ(E == nullptr, F == nullptr) << I;
        if (E) {
            EXPECT_EQ(Fields(F), Fields(E)) << I;
        }
        else
            EXPECT_EQ(SearchNodeTitle(Again->GetNode(I)), u"買い物"_qs);
    }
    TMemoryStream S(Bytes);
    auto ByStream = NewTree();
    ByStream->LoadFromStream(&S);
    EXPECT_EQ(SaveXML(ByStream.get()), Bytes);
}

// Files written raw still read: "&" in addresses stays as it is. Lock and bho are set by any text
// but "0"; a number that is none reads as 0; unknown child elements and elements are ignored.
TEST(SearchEngineXml, ReadsOldRawFilesAndOddValues)
{
    auto T = LoadXML(Utf16File(
        u"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n<document>\r\n"
        "  <item><title>Raw</title><first>http://x/?a=1&q=</first><last>&ie=sjis</last><lock>0</lock>"
        "<encode>x</encode><icon>7</icon><colour>red</colour><bho>0</bho></item>\r\n"
        "  <item><title>Locked</title><lock>yes</lock><bho></bho><shortcut>ctrl+shift+a</shortcut></item>\r\n"
        "  <thing><item><title>hidden</title></item></thing>\r\n"
        "</document>\r\n"_qs));
    ASSERT_EQ(T->Count(), 2);
    auto* Raw = static_cast<TSearchEngineNode*>(T->GetNode(0));
    EXPECT_EQ(Raw->First, u"http://x/?a=1&q="_qs);
    EXPECT_EQ(Raw->Last, u"&ie=sjis"_qs);
    EXPECT_FALSE(Raw->Lock);
    EXPECT_FALSE(Raw->BHO);
    EXPECT_EQ(Raw->Encode, 0);
    EXPECT_EQ(Raw->Icon, 7);
    auto* Locked = static_cast<TSearchEngineNode*>(T->GetNode(1));
    EXPECT_TRUE(Locked->Lock);
    EXPECT_TRUE(Locked->BHO);
    EXPECT_EQ(Locked->ShortCut, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A));

    // A file the reader refuses leaves no engines and is kept as .bad before it is replaced.
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(u"SearchEngine.xml"_qs);
    const QByteArray Broken = Utf16File(u"<document><item><title>a</first></item></document>"_qs);
    ASSERT_TRUE(WriteFileBytes(Name, Broken));
    EXPECT_FALSE(T->Load(Name));
    EXPECT_EQ(T->Count(), 0);
    EXPECT_TRUE(T->StoreFile().Damaged());
    T->Save(Name);
    EXPECT_EQ(ReadFileBytes(Name + u".bad"_qs), Broken);
}

TEST(SearchEngineXml, ShortCutTextsFollowTheClassLibrarysNames)
{
    const std::pair<QKeySequence, QString> Cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_G), u"Ctrl+G"_qs},
        {QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_5), u"Shift+Alt+5"_qs},
        {QKeySequence(Qt::Key_F1), u"F1"_qs},
        {QKeySequence(Qt::CTRL | Qt::Key_F24), u"Ctrl+F24"_qs},
        {QKeySequence(Qt::Key_Return), u"Enter"_qs},
        {QKeySequence(Qt::Key_Backspace), u"BkSp"_qs},
        {QKeySequence(Qt::Key_Escape), u"Esc"_qs},
        {QKeySequence(Qt::CTRL | Qt::Key_Space), u"Ctrl+Space"_qs},
        {QKeySequence(Qt::Key_PageUp), u"PgUp"_qs},
        {QKeySequence(Qt::Key_PageDown), u"PgDn"_qs},
        {QKeySequence(Qt::Key_Insert), u"Ins"_qs},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), u"Shift+Del"_qs},
        {QKeySequence(Qt::Key_Left), u"Left"_qs},
        {QKeySequence(), QString()},
    };
    for (const auto& [Key, Text] : Cases) {
        EXPECT_EQ(ShortCutToText(Key), Text) << Text.toStdString();
        EXPECT_EQ(TextToShortCut(Text), Key) << Text.toStdString();
    }
    EXPECT_EQ(TextToShortCut(u"alt+CTRL+del"_qs), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Delete));
    EXPECT_EQ(TextToShortCut(u"^K"_qs), QKeySequence(Qt::CTRL | Qt::Key_K));
    for (const QString& Bad : {u"Ctrl+"_qs, u"Ctrl+Foo"_qs, u"F25"_qs, u"F01"_qs, u"Hyper+A"_qs})
        EXPECT_TRUE(TextToShortCut(Bad).isEmpty()) << Bad.toStdString();
    // Keys outside the table have no text.
    EXPECT_EQ(ShortCutToText(QKeySequence(Qt::CTRL | Qt::Key_Plus)), QString());
    EXPECT_EQ(ShortCutToText(QKeySequence(Qt::META | Qt::Key_A)), QString());
}

TEST(SearchEngineTree, FindsByTitleAndByPath)
{
    auto T = NewTree();
    TSearchEngineNode* TopE = AddEngine(T.get(), nullptr, u"E"_qs);
    TGroupNode* G = AddGroup(T.get(), nullptr, u"G"_qs);
    TSearchEngineNode* InG = AddEngine(T.get(), G, u"E"_qs);
    TGroupNode* Named = AddGroup(T.get(), nullptr, u"E"_qs);
    AddEngine(T.get(), Named, u"E"_qs);
    TSearchEngineNode* Deep = AddEngine(T.get(), AddGroup(T.get(), G, u"H"_qs), u"D"_qs);

    EXPECT_EQ(T->FindByPath(u"G>E"_qs), InG);
    EXPECT_EQ(T->FindByPath(u" G > E "_qs), InG);
    EXPECT_EQ(T->FindByPath(u"E"_qs), TopE);
    EXPECT_EQ(T->FindByPath(u"G>H>D"_qs), Deep);
    EXPECT_EQ(T->FindByPath(u"G"_qs), nullptr);
    EXPECT_EQ(T->FindByPath(u"g>E"_qs), nullptr);
    EXPECT_EQ(T->FindByPath(QString()), nullptr);
    EXPECT_EQ(T->FindByTitle(u"E"_qs), TopE);
    EXPECT_EQ(T->FindByTitle(u"D"_qs), Deep);
    EXPECT_EQ(T->FindByTitle(u"d"_qs), nullptr);

    QString Path = u"stale"_qs;
    T->GetNodePath(TopE, Path);
    EXPECT_EQ(Path, u"E"_qs);
    T->GetNodePath(Deep, Path);
    EXPECT_EQ(Path, u"G>H>D"_qs);
    EXPECT_EQ(T->FindByPath(Path), Deep);
    T->GetNodePath(nullptr, Path);
    EXPECT_EQ(Path, QString());
}

TEST(SearchEngineTree, ColumnsAndUnknownClassIDs)
{
    auto T = GoldenTree();
    auto* G = static_cast<TSearchEngineNode*>(T->GetNode(0));
    QStringList Texts;
    for (int Column = 0; Column <= 5; ++Column) {
        QString S;
        G->GetText(nullptr, nullptr, Column, ttNormal, S);
        Texts << S;
    }
    EXPECT_EQ(Texts, (QStringList{u"Google"_qs, G->First, G->Last, u"Lock"_qs, u"UTF-8"_qs, u"Ctrl+G"_qs}));
    EXPECT_EQ(SearchEncodeName(1), u"URL エンコード"_qs);
    EXPECT_EQ(SearchEncodeName(3), u"EUC"_qs);
    EXPECT_EQ(SearchEncodeName(0), u"なし"_qs);
    EXPECT_EQ(SearchEncodeName(9), u"なし"_qs);
    int Image = -1;
    bool Ghosted = false;
    G->GetImageIndex(nullptr, nullptr, ikNormal, 0, Ghosted, Image);
    EXPECT_EQ(Image, 3);

    T->CurrentClassID = 11;
    try {
        T->TCustomTree::AddChild(nullptr);
        FAIL() << "no error";
    } catch (const ESearchEngineTree& E) {
        EXPECT_TRUE(E.Message().contains(u"未知のクラスID"_qs));
        EXPECT_TRUE(E.Message().contains(u"11"_qs));
    }
}

namespace {

QStringList Captions(QMenu* Menu)
{
    QStringList R;
    for (QAction* A : Menu->actions())
        R << (A->isSeparator() ? u"---"_qs : A->text());
    return R;
}

}  // namespace

// Without images: "&0" to "&9", then "&A" on, separators using up an index; with images the
// titles alone. A group's submenu is filled when it first shows, once.
TEST(SearchEngineMenu, PrefixesAndSubmenus)
{
    auto T = NewTree();
    for (const char* Title : {"A", "-", "C", "d", "e", "f", "g", "h", "i", "j", "k", "L"})
        AddEngine(T.get(), nullptr, QString::fromLatin1(Title));
    TGroupNode* G = AddGroup(T.get(), nullptr, u"Group"_qs);
    TSearchEngineNode* Inner = AddEngine(T.get(), G, u"Inner"_qs);
    Inner->ShortCut = QKeySequence(Qt::CTRL | Qt::Key_I);
    for (int I = 0; I < 24; ++I)
        AddEngine(T.get(), nullptr, u"x%1"_qs.arg(I));

    QMenu Menu;
    std::vector<TCustomNode*> Clicked;
    T->OnEngineClick = [&](QAction* Item) { Clicked.push_back(TSearchEngineTree::NodeOfMenuItem(Item)); };
    T->AttachEngineMenu(&Menu, nullptr);
    EXPECT_TRUE(Menu.actions().isEmpty());
    Q_EMIT Menu.aboutToShow();
    Q_EMIT Menu.aboutToShow();  // built once
    const QStringList C = Captions(&Menu);
    ASSERT_EQ(C.size(), 37);
    EXPECT_EQ(C.mid(0, 3), (QStringList{u"&0: A"_qs, u"---"_qs, u"&2: C"_qs}));
    EXPECT_EQ(C[11], u"&B: L"_qs);
    EXPECT_EQ(C[12], u"&C: Group"_qs);
    EXPECT_EQ(C[35], u"&Z: x22"_qs);
    EXPECT_EQ(C[36], u" : x23"_qs);

    QMenu* Sub = Menu.actions()[12]->menu();
    ASSERT_NE(Sub, nullptr);
    EXPECT_EQ(TSearchEngineTree::NodeOfMenuItem(Menu.actions()[12]), G);
    EXPECT_TRUE(Sub->actions().isEmpty());
    Q_EMIT Sub->aboutToShow();
    Q_EMIT Sub->aboutToShow();
    ASSERT_EQ(Captions(Sub), QStringList{u"&0: Inner"_qs});
    QAction* InnerItem = Sub->actions()[0];
    EXPECT_EQ(InnerItem->shortcut(), Inner->ShortCut);
    InnerItem->trigger();
    Menu.actions()[0]->trigger();
    EXPECT_EQ(Clicked, (std::vector<TCustomNode*>{Inner, T->GetNode(0)}));

    TImageList Images;
    Images.Add(QImage(16, 16, QImage::Format_ARGB32));
    QMenu WithImages;
    T->PopupEngineMenu(&WithImages, &Images);
    EXPECT_EQ(Captions(&WithImages).mid(0, 3), (QStringList{u"A"_qs, u"---"_qs, u"C"_qs}));
    EXPECT_FALSE(WithImages.actions()[0]->icon().isNull());
}

// The engines a fresh data folder starts with: every engine builds an address of the web (or names
// shipped engines as a group), its query is sent as UTF-8, and its icon lies inside the shipped strip.
TEST(SearchEngineDefaults, ShippedEnginesAreUsableAndTheirIconsExist)
{
    const QString Folder = QStringLiteral(WLX_SHIPPED_DEFAULTS "/");
    auto T = NewTree();
    T->LoadFromFile(Folder + QStringLiteral("SearchEngine.xml$"));
    TImageList Icons(16, 16);
    LoadImageStrip(Icons, Folder + QStringLiteral("SearchEngine.bmp"), TColor(0xFF00FF));
    ASSERT_GT(Icons.Count(), 0);
    int Engines = 0;
    for (TCustomVSTNode* N = T->GetFirst(); N; N = T->GetNext(N)) {
        auto* E = dynamic_cast<TSearchEngineNode*>(N);
        if (!E || E->Title == u"-"_qs)
            continue;
        ++Engines;
        EXPECT_LT(E->Icon, Icons.Count()) << qPrintable(E->Title);
        if (E->First.startsWith(u"group:"_qs)) {
            for (const QString& Name : E->First.mid(6).split(u'|')) {
                const TSearchEngineNode* Member = T->FindByTitle(Name.trimmed());
                ASSERT_NE(Member, nullptr) << qPrintable(Name);
                EXPECT_FALSE(Member->First.startsWith(u"group:"_qs));
            }
            continue;
        }
        EXPECT_TRUE(E->First.startsWith(u"https://"_qs)) << qPrintable(E->First);
        EXPECT_EQ(E->Encode, 2) << qPrintable(E->Title);
    }
    EXPECT_GE(Engines, 5);
    EXPECT_NE(T->FindByTitle(u"Google"_qs), nullptr);
    EXPECT_NE(T->FindByTitle(u"Yahoo! JAPAN"_qs), nullptr);
}
