// Node event objects: the defaults of the operation table, the Tag, and a list of objects shown
// in a view, where rows that override an operation answer for themselves and the rest keep the
// view's defaults.
#include "Common/VirtualTreeObjects.h"

#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

namespace {

class TNamedObject : public TNodeObject {
public:
    explicit TNamedObject(QString Name) : Name(std::move(Name)) {}
    QString Name;
    bool Freed = false;
    void GetText(TVirtualStringTree*, PVirtualNode, int, TVSTTextType, QString& CellText) override { CellText = Name; }
    void Editing(TVirtualStringTree*, PVirtualNode, int, bool& Allowed) override { Allowed = true; }
    void NewText(TVirtualStringTree*, PVirtualNode, int, const QString& Text) override { Name = Text; }
    int32_t GetNodeClassID() const override { return 5; }
};

TEST(VirtualTreeObjects, BareObjectAnswersTheDefaults)
{
    TNodeObject O;
    EXPECT_TRUE(O.ReservedQuery(1, 2));
    EXPECT_EQ(O.GetNodeClassID(), 0);
    EXPECT_EQ(O.GetTag(), 0);
    O.SetTag(42);
    EXPECT_EQ(O.GetTag(), 42);
    QMimeData Dummy;
    QMimeData* Data = &Dummy;
    O.CreateDataObject(nullptr, Data);
    EXPECT_EQ(Data, nullptr);
    QDrag* Drag = reinterpret_cast<QDrag*>(&Dummy);
    O.CreateDragManager(nullptr, Drag);
    EXPECT_EQ(Drag, nullptr);
    EXPECT_EQ(O.CreateEditor(nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_FALSE(O.GetRowValue(0, 0).isValid());

    // Every other operation leaves its var parameters as they came.
    QString Text = "as passed";
    O.GetText(nullptr, nullptr, 0, ttNormal, Text);
    O.GetHint(nullptr, nullptr, 0, Text);
    EXPECT_EQ(Text, "as passed");
    bool Allowed = true, Ghosted = true;
    int Image = 7, Result = 3;
    O.Editing(nullptr, nullptr, 0, Allowed);
    O.NodeCopying(nullptr, nullptr, nullptr, Allowed);
    O.GetImageIndex(nullptr, nullptr, ikNormal, 0, Ghosted, Image);
    O.CompareNodes(nullptr, nullptr, nullptr, 0, Result);
    EXPECT_TRUE(Allowed);
    EXPECT_TRUE(Ghosted);
    EXPECT_EQ(Image, 7);
    EXPECT_EQ(Result, 3);
}

TEST(VirtualTreeObjects, ListOfObjectsShowsOverriddenTextsAndDefaults)
{
    TVirtualStringTree VT;
    VT.resize(200, 100);
    TNodeObjectSource Rows(&VT);
    TModelCheck Check(VT.Model());
    TNodeObject* A = Rows.AddChild(nullptr, std::make_unique<TNamedObject>("名前あり"));
    TNodeObject* Bare = Rows.AddChild(nullptr, std::make_unique<TNodeObject>());
    Rows.AddChild(A, std::make_unique<TNamedObject>("child"));
    TVirtualTreeModel* M = VT.Model();
    ASSERT_EQ(M->rowCount(), 2);
    EXPECT_EQ(M->index(0, 0).data().toString(), QStringLiteral("名前あり"));
    EXPECT_EQ(M->index(1, 0).data().toString(), QString());
    EXPECT_TRUE(M->flags(M->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(M->flags(M->index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(M->setData(M->index(0, 0), "renamed"));
    EXPECT_EQ(static_cast<TNamedObject*>(A)->Name, "renamed");
    EXPECT_EQ(M->NodeOf(M->index(0, 0)), A);
    EXPECT_EQ(static_cast<TNodeObject*>(M->NodeOf(M->index(0, 0)))->GetNodeClassID(), 5);

    VT.expandAll();
    QTemporaryDir Dir;
    EXPECT_TRUE(VT.grab().save(Dir.filePath("objects.png")));
    Rows.Delete(Bare);
    EXPECT_EQ(M->rowCount(), 1);
    Rows.Delete(A);
    EXPECT_EQ(M->rowCount(), 0);
    Rows.AddChild(nullptr, std::make_unique<TNodeObject>());
    Rows.Clear();
    EXPECT_EQ(M->rowCount(), 0);
    EXPECT_TRUE(Check.Failures().isEmpty()) << Check.Failures().join('\n').toStdString();
}

} // namespace
