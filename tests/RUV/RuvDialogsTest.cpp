#include "RUV/RuvDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

struct TSeen {
    QFileDialog::ViewMode Mode = QFileDialog::Detail;
    int SortColumn = -1;
    Qt::SortOrder Order = Qt::DescendingOrder;
    QRect Geometry;
};

TSeen Look(QFileDialog* D)
{
    TSeen S;
    S.Mode = D->viewMode();
    if (QTreeView* T = D->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        S.SortColumn = T->header()->sortIndicatorSection();
        S.Order = T->header()->sortIndicatorOrder();
    }
    S.Geometry = D->geometry();
    return S;
}

TEST(RuvDialogs, DefaultsShowTheListSortedByName)
{
    TRuvOpenDialog Dlg;
    EXPECT_EQ(Dlg.ViewStyle, vsList);
    EXPECT_EQ(Dlg.SortType, stName);
    TSeen Seen;
    Dlg.OnShow = [&](TObject*) {
        Seen = Look(Dlg.Dialog());
        QTimer::singleShot(0, Dlg.Dialog(), &QDialog::reject);
    };
    EXPECT_FALSE(Dlg.Execute());
    EXPECT_EQ(Seen.Mode, QFileDialog::List);
    EXPECT_EQ(Seen.SortColumn, 0);
    EXPECT_EQ(Seen.Order, Qt::AscendingOrder);
    EXPECT_EQ(Dlg.Dialog(), nullptr);
}

TEST(RuvDialogs, ReportViewSortOrderAndBounds)
{
    TRuvSaveDialog Dlg;
    Dlg.ViewStyle = vsReport;
    Dlg.SortType = stDate;
    int Calls = 0;
    Dlg.OnSetBounds = [&](TObject* Sender, int& L, int& T, int& W, int& H) {
        EXPECT_EQ(Sender, &Dlg);
        ++Calls;
        L = 40;
        T = 30;
        W = 640;
        H = 480;
    };
    TSeen Seen;
    Dlg.OnShow = [&](TObject*) {
        Seen = Look(Dlg.Dialog());
        QTimer::singleShot(0, Dlg.Dialog(), &QDialog::reject);
    };
    EXPECT_FALSE(Dlg.Execute());
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Seen.Mode, QFileDialog::Detail);
    EXPECT_EQ(Seen.SortColumn, 3);
    EXPECT_EQ(Seen.Geometry.size(), QSize(640, 480));
}

TEST(RuvDialogs, AcceptedChoiceFillsFileNameAndFilter)
{
    QTemporaryDir Tmp;
    const QString File = Tmp.filePath(QStringLiteral("ブックマーク.xbel"));
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.close();
    TRuvOpenDialog Dlg;
    Dlg.Filter = QStringLiteral("XBEL (*.xbel)|*.xbel|All files|*.*");
    Dlg.FilterIndex = 2;
    Dlg.InitialDir = Tmp.path();
    Dlg.OnShow = [&](TObject*) {
        QFileDialog* D = Dlg.Dialog();
        EXPECT_EQ(D->selectedNameFilter(), QStringLiteral("All files (*)"));
        D->selectFile(File);
        QTimer::singleShot(0, D, &QDialog::accept);
    };
    ASSERT_TRUE(Dlg.Execute());
    EXPECT_EQ(Dlg.FileName, File);
    EXPECT_EQ(Dlg.Files.ToStringList(), QStringList{File});
    EXPECT_EQ(Dlg.FilterIndex, 2);
}

TEST(RuvDialogs, FilterTexts)
{
    EXPECT_EQ(FilterToNameFilters(QStringLiteral("Text|*.txt;*.log|All|*.*")),
              (QStringList{QStringLiteral("Text (*.txt *.log)"), QStringLiteral("All (*)")}));
    EXPECT_TRUE(FilterToNameFilters(QString()).isEmpty());
    EXPECT_TRUE(FilterToNameFilters(QStringLiteral("odd")).isEmpty());
}

}  // namespace
