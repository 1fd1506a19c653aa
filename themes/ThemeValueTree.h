#pragma once
// The theme schema and the value tree of the theme editor. The schema (an ini-tree text file
// shipped in the program's default folder) names every section a theme may hold (a group),
// every key of a group with its type, default and range, and, in its list section "outline",
// the order in which the editor shows the groups ("-" per nesting level). The value tree holds
// one editable value per schema key; a theme file is read into it and written back from it.
//
// Schema value lines are "Key=Type:Rest":
//   Integer:Default[,Min..Max]  Boolean:Default  String:Default  Color:Default
//   Bitmap:File  Icon:File  [a|b|c]:Default (choice)  [a,b,c]:Default (set)
// A key of any other type is left out. Groups and values are kept in the ini tree's order of
// names, and every lookup uses the ini tree's comparison, so a binary search finds what a
// theme file names however its letters are cased.

#include "Common/GeneralNodes.h"
#include "Common/IniTrees.h"
#include "Common/TreeObjects.h"

#include <QString>

#include <functional>
#include <memory>

class TWideStringList;

WLX_EXCEPTION(EThemeValueTree, ECustomVSTTree);

enum TThemeValueKind : uint8_t {
    tvkInteger = 0, tvkBoolean = 1, tvkString = 2, tvkColor = 3, tvkBitmap = 4, tvkIcon = 5,
    tvkChoice = 6, tvkSet = 7
};

// The schema file below a program folder (with trailing separator).
QString ThemeSchemaFileName(const QString& ProgramFolder);

// Trims blanks and control characters (every character up to U+0020) at both ends.
QString TrimControls(const QString& S);

class TThemeValueNodeList : public TCustomNodeList {
public:
    WLX_CLASSNAME(TThemeValueNodeList)
    using TCustomNodeList::TCustomNodeList;
};

class TThemeValueNode : public TCustomVSTNode {
    WLX_NODE_CLASS(TThemeValueNode)
public:
    static constexpr int32_t ValueClassID = 2;

    // Only enabled values reach the controls; a disabled one is written "_Key".
    bool Enabled = false;
    QString Key;
    // The items of a choice or set; absent for the other kinds.
    std::unique_ptr<TWideStringList> Items;
    // The text written to the theme file.
    QString Value;
    uint8_t Kind = tvkString;
    int32_t Max = 0;
    int32_t Min = 0;

    ~TThemeValueNode() override;
    int32_t GetClassID() const override { return ValueClassID; }
    // Stores Text; an Integer with a range (Min or Max not 0) is converted (0 for a non-number),
    // clamped to Min..Max and stored in decimal.
    void SetValue(const QString& Text);
    bool HasRange() const { return Min != 0 || Max != 0; }
    // The number an integer editor starts at: Value, 0 when it is no number (a hand-edited
    // theme), kept inside the range when there is one.
    int32_t IntegerValue() const;

    // Column 1 shows Value, every other column Key (normal text only).
    void GetText(TVirtualStringTree* Sender, PVirtualNode Node, int Column, TVSTTextType TextType, QString& CellText) override;
    // Column 1 of a readable, non-empty Color value is filled with its colour...
    void BeforeCellPaint(TVirtualStringTree* Sender, QPainter* TargetCanvas, PVirtualNode Node, int Column, const QRect& CellRect, const QRect& TextRect, int Level) override;
    // ...and its text takes the colour readable on it.
    void PaintText(TVirtualStringTree* Sender, QStyleOptionViewItem& Option, PVirtualNode Node, int Column, TVSTTextType TextType, bool Selected) override;

    // The colour a Color value paints with; false when the value is empty or unreadable.
    bool CellColor(TColor& Color) const;

protected:
    TThemeValueNode() = default;
};

class TThemeValueGroupNode : public TGroupNode {
    WLX_NODE_CLASS(TThemeValueGroupNode)
public:
    static constexpr int32_t ThemeGroupClassID = 1;

    // A value of the group was edited and not yet previewed.
    bool Changed = false;
    // Written as "@LoadSection": the theme manager skips a group whose flag is false.
    bool LoadSection = false;

    std::unique_ptr<TCustomNodeList> CreateChildList() override;
    int32_t GetClassID() const override { return ThemeGroupClassID; }
    // The title in bold blue while Changed.
    void PaintText(TVirtualStringTree* Sender, QStyleOptionViewItem& Option, PVirtualNode Node, int Column, TVSTTextType TextType, bool Selected) override;

    // Binary search by Key with the ini tree's comparison.
    bool FindValue(const QString& Key, TThemeValueNode*& Node) const;
    // The value at Index; EInvalidCast for a child of another class.
    TThemeValueNode* GetValue(int Index) const;
    int ValueCount() const { return ChildCount(); }
    // Opens (creates) the section named after the group in IniTree and writes Key=Value for
    // every enabled value; answers the section.
    TIniNode* WriteTo(TIniTree* IniTree) const;

protected:
    TThemeValueGroupNode() = default;
};

class TThemeValueTree : public TCustomVSTTree {
    WLX_TREE_CLASS(TThemeValueTree)
public:
    ~TThemeValueTree() override;

    // Called at the end of a schema load that found an outline, with the outline section and
    // the group names (objects: the groups). Both belong to the loader.
    std::function<void(TThemeValueTree* Sender, TIniNode* Outline, TWideStringList* Groups)> OnLoadOutline;

    const TExceptionClass& GetExceptionClass() const override;
    // Under the root a group, deeper a value (a leaf).
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    // Reads a schema, replacing the tree's content (and forgetting the last theme file).
    void LoadFromStream(TStream* Stream) override;
    // Writes the theme file: the last theme file read (LoadTheme), with every schema group's
    // "@LoadSection" and every schema value ("_Key" when disabled) written over it. A value
    // replaces its twin ("_Key" for "Key" and the other way round); keys and sections the
    // schema does not define are kept. UTF-16LE with its byte-order mark.
    void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr) override;
    // The same text, written to a temporary file and renamed over FileName.
    void SaveToFile(const QString& FileName) override;
    // The ini tree that SaveToStream writes.
    std::unique_ptr<TIniTree> BuildThemeFile() const;

    // Reads a theme file into the values: a known key sets its value ("_Key" sets it disabled,
    // "Key" enabled), "@LoadSection" sets the group's flag; everything else is only kept for
    // the next save. A missing file leaves the values at their defaults.
    void LoadTheme(const QString& FileName);
    void LoadThemeFromStream(TStream* Stream);
    // The theme file read last; absent before.
    TIniTree* ThemeFile() const { return FThemeFile.get(); }

    // Binary search of the groups by title with the ini tree's comparison.
    bool FindGroup(const QString& Name, int& Index) const;
    TThemeValueGroupNode* Group(int Index) const;
    int GroupCount() const;
    // The group named Name and its value Key; null when the schema has none.
    TThemeValueNode* FindValue(const QString& Group, const QString& Key) const;

protected:
    TThemeValueTree() = default;

private:
    void ReadTheme(TIniTree* File);
    std::unique_ptr<TIniTree> FThemeFile;
};
