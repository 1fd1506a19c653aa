#pragma once
// The recently closed pages in the side bar ("最近閉じたページ"): row i is record i of the
// list, most recent first. The rows are counted again whenever the list changed.

#include "bookmarks/HistoryLists.h"
#include "platform/VirtualTree.h"

#include <QObject>
#include <functional>

class TRecentryView final : public QObject, public IVirtualTreeSource {
    Q_OBJECT
public:
    explicit TRecentryView(QWidget* Page);
    ~TRecentryView() override;

    TVirtualStringTree* View() const { return vtRecentry; }
    // Shows List (absent: nothing) as it is now.
    void Fill(TBrowserRecentryList* List);
    // The list changed (a page closed or reopened, the list cleared).
    void ListChanged();
    std::function<void(const QString& URL)> OnOpen;
    // The first selected row's address opens.
    void OpenSelected();

    static QString CellText(const TBrowserRecentryRec& Rec, int Column);

    PVirtualNode RootNode() const override { return const_cast<TRecentryView*>(this); }
    int NodeChildCount(PVirtualNode Node) const override;
    PVirtualNode NodeChild(PVirtualNode Node, int Index) const override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TBrowserRecentryRec* RecordOf(PVirtualNode Node) const;

    TVirtualStringTree* vtRecentry;
    TBrowserRecentryList* FList = nullptr;
};
