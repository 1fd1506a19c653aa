// The group node: its defaults, XML form (bytes of a default group, entity-coded titles, the
// colour read back), binary payload, the tree factory for class ID 2 and its painted rows.
#include "Common/GeneralNodes.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvClasses.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>

namespace {

// Each test gets a fresh fixture and so an empty tree. The helpers work on that one tree: AddGroup
// puts nodes into it and XMLRoundTrip reads its XML into a second tree, so a test can compare the
// copy with the nodes it built.
struct GeneralNodes : ::testing::Test {
    std::unique_ptr<TGroupNodeTree> Tree = TCustomTree::New<TGroupNodeTree>();
    TGroupNode* AddGroup(TCustomNode* Parent = nullptr)
    {
        // CurrentClassID decides which class the tree creates next. It is set on every call
        // because a test may have switched it to plain nodes in between.
        Tree->CurrentClassID = TGroupNode::GroupClassID;
        // The base class's AddChild is named explicitly, as the tree's own one returns a
        // TCustomVSTNode. A null Parent puts the group directly under the root.
        return VerifiedCast<TGroupNode>(Tree->TCustomTree::AddChild(Parent));
    }
    std::unique_ptr<TGroupNodeTree> XMLRoundTrip()
    {
        auto Copy = TCustomTree::New<TGroupNodeTree>();
        Copy->LoadFromXMLString(Tree->SaveToXMLString());
        return Copy;
    }
};

TEST_F(GeneralNodes, DefaultGroupWritesTheKnownBytes)
{
    TGroupNode* G = AddGroup();
    EXPECT_EQ(G->Title, QStringLiteral("新しいグループ"));
    // Colours are held as blue, green, red, while the XML writes red first: 0xFCFDE3 is blue FC,
    // green FD, red E3 and appears below as #E3FDFC.
    EXPECT_EQ(G->BgColor, 0xFCFDE3u);
    EXPECT_EQ(G->ImgIndex, -1);
    EXPECT_FALSE(G->GetExpanded());
    EXPECT_EQ(G->GetClassID(), 2);
    EXPECT_EQ(G->GetNodeClassID(), 2);

    const QString Xml = Tree->SaveToXMLString();
    // No imgIndex attribute is expected, since the index is -1; the copy below still reads -1 from
    // its absence.
    const QString Expected = QStringLiteral("  <group folded=\"no\" bgColor=\"#E3FDFC\" >\r\n    <title>新しいグループ</title>\r\n  </group>\r\n");
    EXPECT_TRUE(Xml.contains(Expected)) << Xml.toStdString();
    // The file form is UTF-16LE.
    QTemporaryDir Dir;
    Tree->SaveToXMLFile(Dir.filePath("g.xml"));
    QFile F(Dir.filePath("g.xml"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Bytes = F.readAll();
    // The size counts UTF-16 units of two bytes each, hence the doubling. The units lie in the
    // machine's own byte order, so the comparison needs a little-endian machine.
    const QByteArray Want(reinterpret_cast<const char*>(Expected.utf16()), Expected.size() * 2);
    EXPECT_TRUE(Bytes.contains(Want));

    auto Copy = XMLRoundTrip();
    auto* C = VerifiedCast<TGroupNode>(Copy->Root()->Children(0));
    EXPECT_FALSE(C->GetExpanded());
    EXPECT_EQ(C->BgColor, 0xFCFDE3u);
    EXPECT_EQ(C->ImgIndex, -1);
}

TEST_F(GeneralNodes, XMLAttributesReadBack)
{
    struct Case {
        const char* Attributes;
        bool Expanded;
        // Expected colours have their bytes swapped against the attribute: "#102030" is red 10,
        // green 20, blue 30 and so 0x302010.
        TColor Color;
        int Image;
    };
    // Only exactly "no" folds; a missing bgColor is clWindow (the only colour written without
    // one); a non-numeric imgIndex is -1.
    const Case Cases[] = {
        {"folded=\"no\"", false, clWindow, -1},
        {"folded=\"yes\"", true, clWindow, -1},
        {"folded=\"No\"", true, clWindow, -1},
        {"bgColor=\"#102030\" imgIndex=\"4\"", true, 0x302010, 4},
        {"imgIndex=\"abc\"", true, clWindow, -1},
    };
    for (const Case& C : Cases) {
        auto T = TCustomTree::New<TGroupNodeTree>();
        T->LoadFromXMLString(QStringLiteral("<%1><group %2><title>t</title></group></%1>")
                                 .arg(T->GetRootTagName(), QString::fromUtf8(C.Attributes)));
        ASSERT_EQ(T->Root()->ChildCount(), 1) << C.Attributes;
        auto* G = VerifiedCast<TGroupNode>(T->Root()->Children(0));
        EXPECT_EQ(G->GetExpanded(), C.Expanded) << C.Attributes;
        EXPECT_EQ(G->BgColor, C.Color) << C.Attributes;
        EXPECT_EQ(G->ImgIndex, C.Image) << C.Attributes;
        EXPECT_EQ(G->Title, "t");
    }
    // A group without a title element gets the default title, not an empty one.
    auto T = TCustomTree::New<TGroupNodeTree>();
    T->LoadFromXMLString(QStringLiteral("<%1><group></group></%1>").arg(T->GetRootTagName()));
    EXPECT_EQ(VerifiedCast<TGroupNode>(T->Root()->Children(0))->Title, QStringLiteral("新しいグループ"));
}

TEST_F(GeneralNodes, WindowColourAndHostileTitlesRoundTrip)
{
    TGroupNode* Plain = AddGroup();
    Plain->BgColor = clWindow;
    Plain->SetExpanded(true);
    TGroupNode* Forged = AddGroup();
    // Written unescaped, this title would close its own group and open another one beside it.
    Forged->Title = QStringLiteral("x</title></group><group>");
    TGroupNode* Marks = AddGroup(Forged);
    Marks->Title = QStringLiteral("a < b & c");

    const QString Xml = Tree->SaveToXMLString();
    EXPECT_FALSE(Xml.contains("bgColor=\"\"")) << Xml.toStdString();
    // One tag each for Plain, Forged and Marks. A raw title would add a fourth match.
    EXPECT_EQ(Xml.count("<group"), 3);

    auto Copy = XMLRoundTrip();
    ASSERT_EQ(Copy->Root()->ChildCount(), 2);
    auto* P = VerifiedCast<TGroupNode>(Copy->Root()->Children(0));
    EXPECT_EQ(P->BgColor, clWindow);
    EXPECT_TRUE(P->GetExpanded());
    auto* F = VerifiedCast<TGroupNode>(Copy->Root()->Children(1));
    EXPECT_EQ(F->Title, Forged->Title);
    ASSERT_EQ(F->ChildCount(), 1);
    EXPECT_EQ(VerifiedCast<TGroupNode>(F->Children(0))->Title, Marks->Title);
}

TEST_F(GeneralNodes, BinaryPayloadKeepsAllSevenFieldsAndTheFactoryMapsClassTwo)
{
    TGroupNode* G = AddGroup();
    // An empty title differs from the default one, so a load that left the new node's default in
    // place would show up here.
    G->Title = QString();
    G->BgColor = clBtnFace;
    G->ImgIndex = -5;
    G->CheckType = ctCheckBox;
    G->CheckState = csCheckedNormal;
    G->SetExpanded(true);
    G->Selected = true;
    // Class 0 makes the next AddChild create a plain node. The later AddGroup call switches back
    // to groups.
    Tree->CurrentClassID = 0;
    TCustomVSTNode* Plain = Tree->AddChild(G);  // a plain string node inside the group
    EXPECT_EQ(Plain->GetClassID(), 0);
    EXPECT_EQ(dynamic_cast<TGroupNode*>(static_cast<TCustomNode*>(Plain)), nullptr);
    TGroupNode* After = AddGroup();
    After->Title = QStringLiteral("後");

    TMemoryStream S;
    Tree->SaveToStream(&S);
    auto Copy = TCustomTree::New<TGroupNodeTree>();
    // Writing left the position at the end of the stream, so it has to go back before the copy is
    // read.
    S.Seek(0, 0);
    Copy->LoadFromStream(&S);
    ASSERT_EQ(Copy->Root()->ChildCount(), 2);
    auto* C = VerifiedCast<TGroupNode>(Copy->Root()->Children(0));
    EXPECT_EQ(C->Title, QString());
    EXPECT_EQ(C->BgColor, clBtnFace);
    EXPECT_EQ(C->ImgIndex, -5);
    EXPECT_EQ(C->CheckType, ctCheckBox);
    EXPECT_EQ(C->CheckState, csCheckedNormal);
    EXPECT_TRUE(C->GetExpanded());
    EXPECT_TRUE(C->Selected);
    ASSERT_EQ(C->ChildCount(), 1);
    EXPECT_EQ(dynamic_cast<TGroupNode*>(C->Children(0)), nullptr);
    // The stream stayed in step past the group's payload.
    EXPECT_EQ(VerifiedCast<TGroupNode>(Copy->Root()->Children(1))->Title, QStringLiteral("後"));
    EXPECT_EQ(S.Position(), S.Size());
}

TEST_F(GeneralNodes, TextColourFollowsTheBackgroundUnlessSelected)
{
    TGroupNode* G = AddGroup();
    QStyleOptionViewItem Opt;
    Opt.palette.setColor(QPalette::Text, Qt::red);
    // With the last argument true the row counts as selected and the palette keeps the red set
    // above.
    G->PaintText(nullptr, Opt, G, 0, ttNormal, true);
    EXPECT_EQ(Opt.palette.color(QPalette::Text), QColor(Qt::red));
    G->PaintText(nullptr, Opt, G, 0, ttNormal, false);
    EXPECT_EQ(Opt.palette.color(QPalette::Text), QColor(Qt::black));  // $FCFDE3 is light
    G->BgColor = 0x400000;  // dark blue
    G->PaintText(nullptr, Opt, G, 0, ttNormal, false);
    EXPECT_EQ(Opt.palette.color(QPalette::Text), QColor(Qt::white));

    QString Text = "kept";
    // Column 1 leaves the caller's text alone, while column -1 gets the title.
    G->GetText(nullptr, G, 1, ttNormal, Text);
    EXPECT_EQ(Text, "kept");
    G->GetText(nullptr, G, -1, ttNormal, Text);
    EXPECT_EQ(Text, G->Title);
    bool Ghosted = false;
    // The 9 is a marker: a state image request must leave it as it is, and only the request for
    // the selected image replaces it with the group's 3.
    int Image = 9;
    G->ImgIndex = 3;
    G->GetImageIndex(nullptr, G, ikState, 0, Ghosted, Image);
    EXPECT_EQ(Image, 9);
    G->GetImageIndex(nullptr, G, ikSelected, 0, Ghosted, Image);
    EXPECT_EQ(Image, 3);
}

TEST_F(GeneralNodes, DarkTopLevelFillsTheRowAndLightNestedGroupOnlyItsText)
{
    TGroupNode* Dark = AddGroup();
    Dark->Title = "Dark";
    Dark->BgColor = 0x400000;  // #000040
    // The nested row is visible, and so has a rectangle to sample, only while its parent is
    // expanded.
    Dark->SetExpanded(true);
    TGroupNode* Light = AddGroup(Dark);
    Light->Title = "L";
    Light->BgColor = 0x80FFFF;  // #FFFF80

    TVirtualStringTree VT;
    VT.Model()->SetColumns({"Name", "Other"});
    VT.resize(300, 100);
    LoadVirtualTreeWithStates(Tree.get(), &VT);
    VT.setColumnWidth(0, 150);
    const QImage Shot = VT.viewport()->grab().toImage();
    QTemporaryDir Dir;
    Shot.save(Dir.filePath("groups.png"));
    const QModelIndex IDark = VT.Model()->index(0, 0);
    const QModelIndex ILight = VT.Model()->index(0, 0, IDark);
    const QRect RDark = VT.visualRect(IDark);
    const QRect ROther = VT.visualRect(IDark.siblingAtColumn(1));
    const QRect RLight = VT.visualRect(ILight);
    const qreal Dpr = Shot.devicePixelRatio();
    // Rectangles come in logical pixels but the grabbed image is in device pixels. At a ratio of 2
    // the point 10, 5 is read at 20, 10.
    auto At = [&](int X, int Y) { return QColor(Shot.pixel(int(X * Dpr), int(Y * Dpr))); };
    // Level 0: every column, to the end of the cell.
    EXPECT_EQ(At(RDark.right() - 1, RDark.center().y()), QColor(0, 0, 0x40));
    EXPECT_EQ(At(ROther.center().x(), ROther.center().y()), QColor(0, 0, 0x40));
    // Level 1: behind the text only, not at the far end of its cell, not in column 1.
    EXPECT_NE(At(RLight.right() - 1, RLight.bottom() - 1), QColor(0xFF, 0xFF, 0x80));
    EXPECT_NE(At(ROther.center().x(), RLight.center().y()), QColor(0xFF, 0xFF, 0x80));
    // The text's width depends on the font, so the row is scanned for the light colour instead of
    // being sampled at one fixed point.
    bool LightSeen = false;
    for (int X = RLight.left(); X < RLight.right(); ++X)
        LightSeen |= At(X, RLight.bottom() - 1) == QColor(0xFF, 0xFF, 0x80);
    EXPECT_TRUE(LightSeen);
    // The dark row's text is white.
    bool WhiteSeen = false;
    // The threshold separates text from background: #000040 has a lightness of 32, far below 200,
    // so only light glyph pixels can pass.
    for (int X = RDark.left(); X < RDark.right(); ++X)
        for (int Y = RDark.top(); Y < RDark.bottom(); ++Y)
            WhiteSeen |= At(X, Y).lightness() > 200;
    EXPECT_TRUE(WhiteSeen);
}

} // namespace
