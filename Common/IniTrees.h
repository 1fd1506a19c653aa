#pragma once
// Ini trees: a settings text held as a tree of sections and their entries. A key section,
// written "[name]", holds name=value entries sorted by name and found without regard to case; a
// list section, written "<name>", holds raw lines in the order they came. The typed writers double
// as declarations: an owner writes every key with its default, then loads the file in merge mode,
// so every key the file does not mention keeps its default.

#include "Common/Trees.h"
#include "RUV/RuvImages.h"

#include <QSize>
#include <map>

class QHeaderView;
class QWidget;

WLX_EXCEPTION(EIniNode, ECustomNode);
WLX_EXCEPTION(EIniTree, ECustomTree);

class TIniTree;

class TIniNode : public TCustomNode {
    WLX_NODE_CLASS(TIniNode)

    // The section name, the entry's key, or in a list section the whole line.
    QString Name;
    // Sections only: true for a list section.
    bool IsList = false;
    // The entry's value; empty for the lines of a list section.
    QString Value;
    // The comment lines that stood before this section or entry, when its tree keeps comments.
    QStringList Comments;

    // True for "1" and for any text whose first four characters are "True" in any letter case.
    bool GetAsBoolean() const;
    void SetAsBoolean(bool B);
    // Raises EConvertError "<value> は数値に変換できません" when the value is no number.
    int32_t GetAsInteger() const;
    void SetAsInteger(int32_t N);
    // The colour the value names; clNone for an empty value.
    TColor GetAsColor() const;

    std::unique_ptr<TCustomNodeList> CreateChildList() override;
    const TExceptionClass& GetExceptionClass() const override;
    // An ini tree never goes through the binary tree stream: both refuse.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;

protected:
    TIniNode() = default;
    ~TIniNode() override = default;
};

class TIniNodeList : public TCustomNodeList {
public:
    WLX_CLASSNAME(TIniNodeList)
    using TCustomNodeList::TCustomNodeList;
};

// The text format has no escapes. Line breaks inside names and values are written as blanks, so
// they cannot start a line of their own. A list line that begins with ";" or "//", or that is
// bracketed like a header, does not read back as a line: owners that keep user text in list
// sections check it first.

// Case-insensitive order of two nodes by Name; used for sorting and for every binary search.
int CompareIniNodes(const TCustomNode* Node1, const TCustomNode* Node2);
int CompareIniNames(const QString& Name1, const QString& Name2);

// Made with TCustomTree::New<TIniTree>().
class TIniTree : public TCustomTree {
    WLX_TREE_CLASS(TIniTree)
    // Sections sorted by name, MergeOnLoad set.
    void Create() override;

    // The section all key reads and writes act on; null when none is open.
    TIniNode* Current() const { return FCurrent; }
    void SetCurrent(TIniNode* Section) { FCurrent = Section; }
    // True after construction: loading keeps key sections and their entries and empties list
    // sections; false: loading replaces the whole tree.
    bool MergeOnLoad = true;
    // Off after construction. On: loading keeps each comment line (";" or "//") with the section
    // or entry that follows it (TailComments: those after the last one), and saving writes them
    // back before it, so a file edited by hand keeps its notes.
    bool KeepComments = false;
    QStringList TailComments;

    TIniNode* GetRoot() const;
    TIniNode* FirstSection() const;
    TIniNode* NextSection(TIniNode* Section) const;
    TIniNode* GetIniChild(TIniNode* Node, int Index) const;

    // Parent null means the root. The node goes to its sorted place, or is appended in a list
    // section.
    TIniNode* AddNode(TIniNode* Parent, const QString& Name);
    // Top-level nodes only: a list section keeps its lines in order, a key section sorts.
    void SetIniListSection(TIniNode* Section, bool IsList);

    bool FindSection(const QString& Name, TIniNode*& Section) const;
    TIniNode* OpenSection(const QString& Name);
    bool SelectSection(const QString& Name);
    void ClearSection(const QString& Name);

    // List section: first line equal to Name without regard to case. Other containers: binary
    // search; Index is the match or the insertion position.
    bool Search(TIniNode* Parent, const QString& Name, int& Index) const;
    // Binary search among a key section's children; a list section is searched line by line, so
    // a writer appends a line that the section does not hold yet.
    bool FindIniChild(TIniNode* Section, const QString& Name, TIniNode*& Node) const;
    bool FindKey(const QString& Name, TIniNode*& Node) const;
    TIniNode* GetKey(const QString& Name) const;

    // The writers act on Current (an assertion error when it is null) and create missing keys;
    // they return the entry. A key that the file format cannot hold (one that contains "=" or,
    // after the blanks that reading trims, begins with "[", ";", "//" or "<") is refused with
    // EIniTree, as it is by AddNode in a key section and by SaveToStream.
    TIniNode* WriteValue(const QString& Key, const QString& Value);
    TIniNode* WriteBool(const QString& Key, bool B);
    TIniNode* WriteInteger(const QString& Key, int32_t N);
    TIniNode* WriteString(const QString& Key, const QString& S);

    // The readers act on Current and return Default when it is null or the key is missing; they
    // never raise.
    bool ReadBool(const QString& Key, bool Default) const;
    int32_t ReadInteger(const QString& Key, int32_t Default) const;
    QString ReadString(const QString& Key, const QString& Default) const;

    void LoadFromStream(TStream* Stream) override;
    // Node is ignored: the whole tree is written.
    void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr) override;
    // A load that fails part-way, or a file that does not read cleanly as text, is noted as
    // damaged (platform/DamagedFiles.h): the next save to the same name keeps a copy first.
    void LoadFromFile(const QString& FileName) override;
    // Written to a temporary file in the same folder and renamed over the old one.
    void SaveToFile(const QString& FileName) override;
    // Copies sections and entries of another ini tree; any other source is ignored.
    void Assign(TPersistent* Source) override;

    const TExceptionClass& GetExceptionClass() const override;
    std::unique_ptr<TCustomNodeList> CreateNodeList() override;
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    void NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action) override;

protected:
    TIniTree() = default;

private:
    struct TIniNameLess {
        bool operator()(const QString& A, const QString& B) const { return CompareIniNames(A, B) < 0; }
    };

    void CheckCurrent() const;
    TIniNode* WriteEntry(const QString& Key, const QString& Value);
    // A key line of a load: the section's existing entry gets the value; a new key waits with
    // the other new keys of the section and is linked when the section ends (FlushLoadedKeys),
    // so that loading stays near linear in any order of keys.
    TIniNode* LoadEntry(const QString& Key, const QString& Value);
    void FlushLoadedKeys();
    // Raises EIniTree when Key cannot be written so that it reads back as the same key.
    void CheckKey(const QString& Method, const QString& Key) const;

    TIniNode* FLoadSection = nullptr;                   // the section FLoadKeys belong to
    std::map<QString, TIniNode*, TIniNameLess> FLoadKeys;  // new keys by name, not linked yet
    TCustomNodeArray FLoadOrder;                        // the same nodes in the order read

    TIniNode* FCurrent = nullptr;
};

// The program's file name, without folder, with its extension replaced by ".ini".
QString DefaultIniFileName();

// "state, minX, minY, maxX, maxY, left, top, right, bottom" of a window: state 0 normal,
// 1 minimised, 2 maximised; the minimised and maximised positions are written as 0.
QString FormPlacementToStr(QWidget* Form);
QString FormPlacementToStr(QWidget* Form, const QSize& Screen);
// Restores a text of FormPlacementToStr. Any other text puts a window whose "Position" property
// is 0 (the designed position, also when the property is unset) at 64, 64, no larger than the
// screen less 320 x 240.
void StrToFormPlacement(const QString& Text, QWidget* Form);
void StrToFormPlacement(const QString& Text, QWidget* Form, const QSize& Screen);

// "w0, w1, ..." of a header's sections, and the reverse: section i takes item i of the
// comma-separated Text when it is a number and keeps its width otherwise, for as many items as
// there are sections.
QString HeaderColumnWidthsToStr(const QHeaderView* Header);
void StrToHeaderColumnWidths(const QString& Text, QHeaderView* Header);
