#pragma once
// Keywords: labels that folders and bookmarks carry as arrays of ids. The root of every
// bookmark tree owns one keyword tree; its children are kept sorted by keyword without regard
// to case. The text form (one line per keyword in pre-order: TAB x depth, keyword, ":", id,
// CR LF) is what the bookmark file and the keyword editor store.

#include "Common/Trees.h"
#include "RUV/RuvBits.h"

#include <vector>

WLX_EXCEPTION(EKeywordNode, ECustomNode);
WLX_EXCEPTION(EKeywordTree, ECustomTree);

using TIntArray = std::vector<int32_t>;

class TKeywordNodeList : public TCustomNodeList {
public:
    WLX_CLASSNAME(TKeywordNodeList)
};

class TKeywordNode : public TCustomNode {
    WLX_NODE_CLASS(TKeywordNode)
public:
    std::unique_ptr<TCustomNodeList> CreateChildList() override;
    const TExceptionClass& GetExceptionClass() const override;
    void Assign(const TCustomNode* Source) override;
    // A keyword tree never uses the binary tree stream: both raise.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;

    int32_t Id = 0;
    const QString& Keyword() const { return FKeyword; }
    // Refuses a name with ":", TAB, CR or LF: the text form could not hold it.
    void SetKeyword(const QString& Value);
    TKeywordNode* KeywordChild(int Index) const { return static_cast<TKeywordNode*>(Children(Index)); }

protected:
    TKeywordNode() = default;

private:
    QString FKeyword;
};

// True when Name can be stored in the keyword text form.
bool IsValidKeywordName(const QString& Name);

class TKeywordTree : public TCustomTree {
    WLX_TREE_CLASS(TKeywordTree)
public:
    void Create() override;
    std::unique_ptr<TCustomNodeList> CreateNodeList() override;
    TCustomNode* CreateRootNode() override;
    const TExceptionClass& GetExceptionClass() const override;
    // A new keyword: the smallest free id and the name "kw" + id.
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    void Clear() override;
    // The ids of the node and its descendants become free again.
    void DeleteNode(TCustomNode* Node) override;
    // Text form in UTF-16LE without BOM.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr) override;

    TKeywordNode* AddKeyword(TKeywordNode* Parent);
    TKeywordNode* InsertKeyword(TKeywordNode* Target, TNodeAttachMode Mode);
    // The smallest id not in use; it is taken.
    int32_t NewKeywordId();
    bool FindById(int32_t Id, TKeywordNode*& Node);
    std::vector<TKeywordNode*> GetKeywordNodes(const TIntArray& Ids);
    QString GetKeywordsText(const TIntArray& Ids);
    TKeywordNode* FindChild(TKeywordNode* Node, const QString& Keyword) const;
    void LoadFromText(const QString& Text);
    QString GetAsText();
    void SetSorted(bool On);
    bool Sorted() const { return FSorted; }
    // Keeps the used-id set in step when a caller sets an id itself.
    void SetKeywordId(TKeywordNode* Node, int32_t Id);
    const TRuvBits& UsedIds() const { return FUsedIds; }
    TKeywordNode* KeywordRoot() const { return static_cast<TKeywordNode*>(Root()); }

protected:
    TKeywordTree() = default;

private:
    void RebuildUsedIds();
    TRuvBits FUsedIds;
    bool FSorted = true;
};

// The one comparison of keywords: case-insensitive.
int CompareKeywords(const QString& A, const QString& B);
