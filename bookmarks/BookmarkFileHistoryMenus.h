#pragma once
// The bookmark-file history menu: the files the browser switched away from, most recent first,
// at most 32 kept and HistoryNum shown, numbered with the digit as accelerator for the first ten.
// Names compare without regard to case, as the system's file names do. The list is stored as
// BookmarkHistory.ini: FF FE, then UTF-16LE lines each ending in CR LF.

#include "bookmarks/MenuCreators.h"
#include "platform/WideStrings.h"

class THistoryMenuTree : public TBaseMenuTree {
    WLX_TREE_CLASS(THistoryMenuTree)
public:
    // Every node but the root is a leaf holding one file name as caption.
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    // Flat index of the node whose caption is FileName without regard to case, -1 when none.
    int IndexOfFileName(const QString& FileName);

protected:
    THistoryMenuTree() = default;
};

class TTBHistoryMenu : public TTBSysImageMenuCreator {
    Q_OBJECT
public:
    using THistorySelectedEvent = std::function<void(TBaseMenuCreator* Sender, const QString& FileName)>;
    static constexpr int MaxHistory = 32;

    explicit TTBHistoryMenu(QObject* Owner = nullptr);
    ~TTBHistoryMenu() override;
    QString ClassName() const override { return QStringLiteral("TTBHistoryMenu"); }

    bool AutoReduction = true;
    bool AutoClimb = true;
    int HistoryNum() const { return FHistoryNum; }
    // Ignored when unchanged or negative; above 32 it is 32.
    void SetHistoryNum(int Value);
    const TWideStringList& Files() const { return FFiles; }
    THistoryMenuTree* HistoryTree() const { return FTree.get(); }
    THistorySelectedEvent OnSelected;

    void AddHistory(const QString& FileName);
    void RemoveHistory(const QString& FileName);

    TBaseMenuTree* GetFoundationTree() override;
    void ItemClick(TTBCustomItem* Sender) override;
    // The file is a list of lines: one that does not read cleanly as text is noted as damaged.
    void LoadFromFile(const QString& FileName) override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void DoCreatedMenuItems(TTBMenuItemList& List) override;

private:
    int IndexInList(const QString& FileName) const;
    TWideStringList FFiles;
    std::unique_ptr<THistoryMenuTree> FTree;
    int FHistoryNum = 8;
};
