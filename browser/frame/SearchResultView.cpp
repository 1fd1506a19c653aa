/*
 * Builds the bare, read-only tree of search results and formats the hit count shown after a word.
 */
#include "browser/frame/SearchResultView.h"

#include "platform/VirtualTree.h"

#include <QHeaderView>
#include <QLayout>

TSearchResultView::TSearchResultView(QWidget* Page)
{
    vtSearchResult = new TVirtualStringTree(Page);
    vtSearchResult->setObjectName(QStringLiteral("vtSearchResult"));
    vtSearchResult->setHeaderHidden(true);
    vtSearchResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vtSearchResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (Page->layout())
        Page->layout()->addWidget(vtSearchResult);
}

QString TSearchResultView::MatchCountText(int Count)
{
    // Grouped by threes with "," whatever the locale ("#,##0").
    QString Digits = QString::number(qAbs(qint64(Count)));
    // Commas go in from the right, so earlier positions stay valid: 1234567 gets one at 4, then at
    // 1. Three digits start at 0 and get none.
    for (qsizetype I = Digits.size() - 3; I > 0; I -= 3)
        Digits.insert(I, u',');
    return QStringLiteral(" (") + (Count < 0 ? QStringLiteral("-") : QString()) + Digits + QStringLiteral(" matches)");
}
