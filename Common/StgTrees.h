#pragma once
// Storage trees: a compound file (structured storage) held as a tree of the tree framework.
// Storages are container nodes (class ID 0), streams leaf nodes (class ID 1), both kept sorted
// by name without regard to case. Open reads the whole file into memory; every edit acts on the
// memory; Close writes the file anew (a temporary file renamed over the old one), so a crash
// never leaves half a file. Element times live in memory only.

#include "Common/Trees.h"

#include <QByteArray>
#include <QDateTime>

WLX_EXCEPTION(EStorageElementNode, ECustomNode);
WLX_EXCEPTION(EStorageNode, EStorageElementNode);
WLX_EXCEPTION(EStreamNode, EStorageElementNode);
WLX_EXCEPTION(EStorageTree, ECustomTree);

class TStorageTree;
class TStorageNode;

// Result codes of element operations.
constexpr uint32_t S_OK = 0;
constexpr uint32_t S_FALSE = 1;
constexpr uint32_t STG_E_INVALIDFLAG = 0x800300FFu;
constexpr uint32_t STG_E_FILEALREADYEXISTS = 0x80030050u;
// Compound files allow element names of at most 31 UTF-16 units.
constexpr int MaxElementName = 31;

class TStorageElementNode : public TCustomNode {
    WLX_NODE_CLASS(TStorageElementNode)
public:
    QString Name;
    const TExceptionClass& GetExceptionClass() const override;

    // Kind 0 modification, 1 creation, 2 last access; in memory only.
    virtual double GetElementTime(int Kind) const;
    virtual void SetElementTime(int Kind, double Value);
    // Renames and re-sorts the parent's list.
    virtual void SetName(const QString& AName);
    // Flags 0 move, 1 copy; others are refused with STG_E_INVALIDFLAG.
    virtual uint32_t MoveElementTo(TStorageNode* DestStorage, const QString& NewName, uint32_t Flags);
    TStorageNode* ParentStorage() const;
    // The tree the node belongs to; cached once found (it goes stale after a move to another
    // tree, which nothing does).
    TStorageTree* StorageTree() const;

protected:
    TStorageElementNode() = default;
    double FTimes[3] = {0, 0, 0};
    mutable TStorageTree* FTree = nullptr;
};

class TStorageNode : public TStorageElementNode {
    WLX_NODE_CLASS(TStorageNode)
public:
    int32_t GetClassID() const override { return 0; }
    const TExceptionClass& GetExceptionClass() const override;
    // Binary search by name (any letter case); Index is the match or the insertion place.
    bool FindChild(const QString& AName, int& Index) const;
    uint32_t MoveElementTo(TStorageNode* DestStorage, const QString& NewName, uint32_t Flags) override;

protected:
    TStorageNode() = default;
};

class TStreamNode : public TStorageElementNode {
    WLX_NODE_CLASS(TStreamNode)
public:
    // The stream's bytes.
    QByteArray Data;
    int32_t GetClassID() const override { return 1; }
    const TExceptionClass& GetExceptionClass() const override;
    // A stream is a leaf: the container constructor is refused; the parent must be a storage.
    void Create(TCustomNode* Parent) override;
    void CreateSingleness(TCustomNode* Parent) override;
    uint32_t MoveElementTo(TStorageNode* DestStorage, const QString& NewName, uint32_t Flags) override;

protected:
    TStreamNode() = default;
};

class TStorageTree : public TCustomTree {
    WLX_TREE_CLASS(TStorageTree)
public:
    // Nesting of storages that Open accepts.
    static constexpr int MaxDepth = 32;

    void Create() override;
    ~TStorageTree() override;
    const TExceptionClass& GetExceptionClass() const override;
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    TCustomNode* CreateRootNode() override;

    QString FileName;
    TStorageNode* RootStorage() const { return static_cast<TStorageNode*>(Root()); }

    // Reads FileName when it exists (a damaged file raises EStorageTree), else starts empty.
    void Open(const QString& AFileName);
    // Reads a compound file from memory; raises EStorageTree when it is not one.
    void OpenBytes(const QByteArray& Bytes);
    // Writes the file anew when one is open and forgets the elements.
    void Close();
    // Forgets the elements without writing anything.
    void Discard();
    bool IsOpen() const { return FOpen; }
    // The whole tree as compound-file bytes.
    QByteArray SaveToBytes() const;

    TStreamNode* CreateStream(TStorageNode* Storage, const QString& Name);
    TStorageNode* CreateStorage(TStorageNode* Storage, const QString& Name);
    TCustomNode* AddElementNode(TStorageNode* Storage, int32_t ClassID);

    // The file is the storage itself: the whole-file loaders and savers are refused.
    void LoadFromFile(const QString& FileName) override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToFile(const QString& FileName) override;
    void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr) override;

private:
    friend class TStorageElementNode;
    TStorageElementNode* AddNamed(TStorageNode* Storage, int32_t ClassID, const QString& Name);
    bool FOpen = false;
};

int CompareStorageNames(const TCustomNode* Node1, const TCustomNode* Node2);
