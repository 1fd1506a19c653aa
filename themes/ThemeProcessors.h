#pragma once
// Theme processors: one object per theme.ini section that knows the keys of one component,
// applies the section's keys to it and is freed. This header holds the base classes with the
// value syntaxes every processor shares, the image-list loading, and the processors of the tab
// strip (and page control) and of the tree views.
//
// Themes are downloaded and shared, so every file name in a section is outside input: it names
// a file only when it resolves, after canonicalisation, inside the theme folder (either
// separator accepted); anything else (absolute paths, drive letters, ".." or a link that leads
// out) counts as a missing file. Pictures are decoded with an allocation limit.

#include "Common/IniTrees.h"
#include "RUV/RuvList.h"
#include "themes/ThemeTree.h"

#include <QImage>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QWidget;
class TCustomFlatTabControl;

// Largest picture a theme may hold, in MiB of decoded pixels.
constexpr int ThemeImageAllocationLimit = 64;

// The canonical path of Name inside Folder when it names an existing file there; empty when it
// is missing, a folder, or resolves outside Folder.
QString ResolveThemeFile(const QString& Folder, const QString& Name);
// Whether a name taken from a theme stays inside its folder on its face: not empty, not
// absolute, no drive letter, no ".." component (either separator).
bool IsPlainThemeName(const QString& Name);
// Decodes a picture file with the allocation limit; EInvalidGraphic when it cannot be read.
QImage ReadThemeImage(const QString& FileName);
// The background colour of a plain widget (panels, the splitter); a null widget is skipped.
void SetThemeWidgetColor(QWidget* Widget, TColor Color);

class TThemeProcessor : public TObject {
public:
    // ThemeFolder ends with a separator. TableName is the name of the most derived class.
    TThemeProcessor(const QString& ThemeFolder, const QString& TableName);
    ~TThemeProcessor() override;
    QString ClassName() const override { return TableName; }

    QString TableName;
    std::unique_ptr<TParamNames> Keys;
    QString ThemeFolder;
    // The folder the default strips are relative to, with a trailing separator.
    QString ProgramFolder;
    // Where ShowError goes; unset: a modal error box.
    std::function<void(const QString& Text1, const QString& Text2)> OnShowError;

    // Error box: caption "エラー", text Text1 CR LF Text2, OK only.
    virtual void ShowError(const QString& Text1, const QString& Text2);

    // Path = the theme's FileName. An existing file: the strip is loaded into ImageList, Tag 1.
    // Else a list holding a theme's strip (Tag 1) gets DefaultFile (a full path) when it exists,
    // Tag 0. Else nothing changes. Load errors propagate and leave the list as it was.
    void LoadImageList(const QString& FileName, const QString& DefaultFile, TImageList* ImageList);

protected:
    // Registers the words of an enumeration with their ordinals 0, 1, ...
    void AddWords(const QString& Table, std::initializer_list<const char*> Words);
    void AddKeys(const QString& Table, std::initializer_list<std::pair<const char*, int>> KeyCodes);
    // The code of Key in Table, or -1.
    int KeyCode(const QString& Table, const TIniNode* Key) const;
    // The ordinal of Word in Table, or -1.
    int WordOf(const QString& Table, const QString& Word) const;
    // The word list's known ordinals as bits; Any tells whether the value had any item.
    uint32_t WordSet(const QString& Table, const QString& Value, bool& Any) const;

    // The colour of a key; false for an empty value and clNone. Unreadable: EConvertError.
    static bool ColorOf(const TIniNode* Key, TColor& Color);
    // "1" or "True..." in any case.
    static bool PrefixBool(const TIniNode* Key) { return Key->GetAsBoolean(); }
    // The whole value "True" in any case.
    static bool WordBool(const TIniNode* Key);
    static int Lenient(const TIniNode* Key, int Current);
    // EConvertError "%s は数値に変換できません".
    static int Strict(const TIniNode* Key) { return Key->GetAsInteger(); }
    // The resolved file of a key's value inside the theme folder, or empty.
    QString ThemeFile(const TIniNode* Key) const;
    // Program folder + a default file's name.
    QString DefaultFile(const QString& Name) const;
};

// A processor whose image strip may fall back to a shipped default.
class TThemeProcessor2 : public TThemeProcessor {
public:
    using TThemeProcessor::TThemeProcessor;
    // Relative to the program folder; empty unless the creator sets it.
    QString DefaultImageFile;
};

enum TFlatTabKey {
    ftkActiveFontColor, ftkActiveTabColor, ftkBackgroundColor, ftkBorderColor, ftkControlAreaColor,
    ftkInactiveFontColor, ftkInactiveTabColor, ftkHotTabColor, ftkLockedTabColor, ftkActiveTabSkin,
    ftkImages, ftkDrawStyle
};

class TThemeProcessor_FlatTabControl : public TThemeProcessor2 {
public:
    explicit TThemeProcessor_FlatTabControl(const QString& ThemeFolder,
                                            const QString& TableName = QStringLiteral("TThemeProcessor_FlatTabControl"));
    // The tab strip or page control.
    void Apply(TCustomFlatTabControl* Target, TIniNode* Section);
};

class TThemeProcessor_VirtualTreeview : public TThemeProcessor2 {
public:
    explicit TThemeProcessor_VirtualTreeview(const QString& ThemeFolder,
                                             const QString& TableName = QStringLiteral("TThemeProcessor_VirtualTreeview"));
    // The tree keys act on the tree in an update; the paint options are written back only when
    // every key applied, the update ends in any case.
    virtual void Apply(TThemeTree* Target, TIniNode* Section);

    static const QString TreeTable;  // "VirtualTreeview"

private:
    void ApplyKey(TThemeTree* Target, TIniNode* Key, int Code, TVTPaintOptions& Work);
};
