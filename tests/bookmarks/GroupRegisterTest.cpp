#include "bookmarks/GroupRegister.h"

#include "Common/IniTrees.h"
#include "bookmarks/BrowserGroups.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include "support/GroupTrees.h"

#include <gtest/gtest.h>

namespace {


// One line per node of the tree: level, title and, for a site, its address.
QStringList Dump(TBrowserGroupTree* T)
{
    QStringList R;
    for (int I = 0; I < T->Count(); ++I) {
        auto* N = static_cast<TBrowserGroupNode*>(T->GetNode(I));
        if (dynamic_cast<TBrowserGroupFactoryNode*>(N))
            continue;
        QString L = QString::number(N->Level()) + u' ' + N->Title;
        if (auto* S = dynamic_cast<TBrowserSiteNode*>(N))
            L += u" @" + S->GetLocation();
        R << L;
    }
    return R;
}

QStringList Rows(QTreeWidget* View)
{
    QStringList R;
    for (QTreeWidgetItemIterator It(View); *It; ++It)
        R << (*It)->text(0);
    return R;
}

class GroupRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Open = TCustomTree::New<TBrowserGroupTree>();
        Source = AddGroupNode(Open.get(), nullptr, 0, QStringLiteral("調べもの"));
        AddSiteNode(Open.get(), Source, QStringLiteral("A"), QStringLiteral("http://127.0.0.1/a"));
        AddSiteNode(Open.get(), Source, QStringLiteral("B"), QStringLiteral("http://127.0.0.1/b"));
        AddSiteNode(Open.get(), Source, QStringLiteral("C"), QStringLiteral("http://127.0.0.1/c"));

        Saved = TCustomTree::New<TBrowserGroupTree>();
        Existing = AddGroupNode(Saved.get(), nullptr, 0, QStringLiteral("調べもの"));
        AddSiteNode(Saved.get(), Existing, QStringLiteral("old"), QStringLiteral("http://127.0.0.1/old"));
        AddGroupNode(Saved.get(), nullptr, 0, QStringLiteral("後の"));
        Saved->AddFactoryNode();

        Dialog = std::make_unique<TformGroupRegister>();
        Dialog->QueryCollision = [this](QWidget*, const QString& Name, bool& Ignore) {
            Asked << Name;
            Ignore = IgnoreAnswer;
            return Answer;
        };
    }

    // Runs OK as the user would: the question answered by Answer; true when the dialog closed
    // with OK, the group then stored.
    bool ClickOK()
    {
        QTest::mouseClick(Dialog->btnOK, Qt::LeftButton);
        if (Dialog->result() != QDialog::Accepted)
            return false;
        Dialog->Store();
        return true;
    }

    std::unique_ptr<TBrowserGroupTree> Open;
    std::unique_ptr<TBrowserGroupTree> Saved;
    TBrowserGroupNode* Source = nullptr;
    TBrowserGroupNode* Existing = nullptr;
    std::unique_ptr<TformGroupRegister> Dialog;
    QStringList Asked;
    int32_t Answer = gcpOverwrite;
    bool IgnoreAnswer = false;
};

TEST_F(GroupRegisterTest, StoresTheRowsUnderTheNameAsTheRuleSays)
{
    const QStringList Others = {u"0 後の"_qs};
    struct Case {
        const char* Name;
        QString GroupName;
        int32_t Rule;
        QStringList Expected;
    };
    const QStringList NewSites = {u"1 A @http://127.0.0.1/a"_qs, u"1 B @http://127.0.0.1/b"_qs,
                                  u"1 C @http://127.0.0.1/c"_qs};
    const Case Cases[] = {
        {"a new name is a new group at the end",
         u"新しい"_qs,
         gcpOverwrite,
         QStringList{u"0 調べもの"_qs, u"1 old @http://127.0.0.1/old"_qs} + Others + QStringList{u"0 新しい"_qs} + NewSites},
        {"a taken name overwritten keeps the group's place",
         u"調べもの"_qs,
         gcpOverwrite,
         QStringList{u"0 調べもの"_qs} + NewSites + Others},
        {"a taken name numbered is a new group at the end",
         u"調べもの"_qs,
         gcpUniqueName,
         QStringList{u"0 調べもの"_qs, u"1 old @http://127.0.0.1/old"_qs} + Others + QStringList{u"0 調べもの (2)"_qs} + NewSites},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        SetUp();
        Dialog->AskOnCollision = false;
        Dialog->CollisionProc = C.Rule;
        Dialog->Prepare(Source, Saved.get());
        EXPECT_EQ(Dialog->editGroupName->currentText(), u"調べもの"_qs);
        EXPECT_EQ(Dialog->editGroupName->count(), 2);  // the placeholder is no name
        Dialog->editGroupName->setEditText(C.GroupName);
        ASSERT_TRUE(ClickOK());
        EXPECT_EQ(Dump(Saved.get()), C.Expected);
        EXPECT_TRUE(Saved->FactoryNodeAttached());
        EXPECT_EQ(Saved->GetRoot()->Children(Saved->GetRoot()->ChildCount() - 1), Saved->FactoryNode());
    }
}

TEST_F(GroupRegisterTest, RegisteringASavedGroupOverItselfKeepsItsSites)
{
    // The rows' source nodes are the very children that the overwrite deletes.
    AddSiteNode(Saved.get(), Existing, QStringLiteral("new"), QStringLiteral("http://127.0.0.1/new"));
    Dialog->AskOnCollision = false;
    Dialog->Prepare(Existing, Saved.get());
    ASSERT_TRUE(ClickOK());
    EXPECT_EQ(Dump(Saved.get()), (QStringList{u"0 調べもの"_qs, u"1 old @http://127.0.0.1/old"_qs,
                                              u"1 new @http://127.0.0.1/new"_qs, u"0 後の"_qs}));
}

TEST_F(GroupRegisterTest, TheQuestionAndItsAnswers)
{
    Dialog->Prepare(Source, Saved.get());

    // Cancel keeps the dialog open and asks again next time, whatever the box said.
    Answer = gcpCancel;
    IgnoreAnswer = true;
    EXPECT_FALSE(ClickOK());
    EXPECT_TRUE(Dialog->AskOnCollision);
    EXPECT_EQ(Dialog->CollisionProc, gcpOverwrite);
    EXPECT_EQ(Asked, QStringList{u"調べもの"_qs});

    // After a cancelled question a new name still registers.
    Dialog->editGroupName->setEditText(QStringLiteral("別の"));
    EXPECT_TRUE(ClickOK());
    EXPECT_EQ(Asked.size(), 1);

    // A numbered name with "do not ask again" keeps that rule and stops the question.
    SetUp();
    Dialog->Prepare(Source, Saved.get());
    Answer = gcpUniqueName;
    IgnoreAnswer = true;
    EXPECT_TRUE(ClickOK());
    EXPECT_FALSE(Dialog->AskOnCollision);
    EXPECT_EQ(Dialog->CollisionProc, gcpUniqueName);
    EXPECT_EQ(Dump(Saved.get()).filter(u"調べもの (2)"_qs).size(), 1);
}

TEST_F(GroupRegisterTest, TheAnswerLastsThroughTheOptionsAndOtherRulesReadAsOverwrite)
{
    TWendlarixOptions Options;
    Dialog->LoadSettings(&Options);
    EXPECT_TRUE(Dialog->AskOnCollision);
    EXPECT_EQ(Dialog->CollisionProc, gcpOverwrite);
    Dialog->AskOnCollision = false;
    Dialog->CollisionProc = gcpUniqueName;
    Dialog->SaveSettings(&Options);
    EXPECT_FALSE(Options.Confirm->GetBoolean(OptionIndex::Confirm::GroupRegister));

    TformGroupRegister Again;
    Again.LoadSettings(&Options);
    EXPECT_FALSE(Again.AskOnCollision);
    EXPECT_EQ(Again.CollisionProc, gcpUniqueName);

    for (int32_t Stored : {0, 4, 3, -1}) {
        Options.Tree()->SelectSection(QStringLiteral("GroupRegister"));
        Options.Tree()->WriteInteger(QStringLiteral("CollisionProc"), Stored);
        TformGroupRegister Read;
        Read.LoadSettings(&Options);
        EXPECT_EQ(Read.CollisionProc, gcpOverwrite) << Stored;
    }
}

TEST_F(GroupRegisterTest, DeleteRemovesRowsAndTheLastOneCancels)
{
    Dialog->Prepare(Source, Saved.get());
    Dialog->show();
    EXPECT_EQ(Rows(Dialog->vtSites), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
    Dialog->vtSites->topLevelItem(1)->setSelected(true);
    QTest::keyClick(Dialog->vtSites, Qt::Key_Delete);
    EXPECT_EQ(Rows(Dialog->vtSites), (QStringList{u"A"_qs, u"C"_qs}));
    EXPECT_TRUE(Dialog->isVisible());

    Dialog->vtSites->selectAll();
    QTest::keyClick(Dialog->vtSites, Qt::Key_Delete);
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Dump(Saved.get()).size(), 3);  // nothing registered
}

TEST_F(GroupRegisterTest, TheSameGroupTwiceWithNumberedNamesInGroupsXml)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    for (int Round = 0; Round < 2; ++Round) {
        TformGroupRegister D;
        D.AskOnCollision = false;
        D.CollisionProc = gcpUniqueName;
        D.Prepare(Source, Saved.get());
        D.editGroupName->setEditText(QStringLiteral("X"));
        QTest::mouseClick(D.btnOK, Qt::LeftButton);
        ASSERT_EQ(D.result(), QDialog::Accepted);
        D.Store();
    }
    const QString File = Dir.filePath(QStringLiteral("Groups.xml"));
    Saved->Save(File);
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Bytes = F.readAll();
    const QString Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
    EXPECT_TRUE(Text.contains(u"<title>X</title>"_qs));
    EXPECT_TRUE(Text.contains(u"<title>X (2)</title>"_qs));
    EXPECT_LT(Text.indexOf(u"<title>X</title>"_qs), Text.indexOf(u"<title>X (2)</title>"_qs));
}

}  // namespace
