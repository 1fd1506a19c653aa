#pragma once
// The window's commands as data: one row per action, in the order of their categories. The
// actions, the shortcut tables, the menus and the state rules all read this table; what a
// command does lives in the handler its family registers under the name.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <span>

// Bits of a command's tag: the user may change its shortcut, its mouse gesture. The low 28 bits
// are the state key that selects its state rule (0: always enabled).
constexpr uint32_t CommandTagShortCut = 0x10000000;
constexpr uint32_t CommandTagGesture = 0x20000000;
constexpr uint32_t CommandStateKeyMask = 0x0FFFFFFF;

struct TCommandDef {
    const char16_t* Name;
    // The group text of the shortcut editor and the menu customizer; empty for none.
    const char16_t* Category;
    const char16_t* Caption;
    const char16_t* Hint;
    // Built-in shortcut in the portable text of QKeySequence; empty for none.
    const char* ShortCut;
    uint32_t Tag;
    // Index into the main image list; -1 for none.
    int ImageIndex;
    // The number shared handlers read: a zoom's percentage (the zoom steps: +10 and -10), an
    // automatic refresh's seconds, a fixed font size (0 smallest to 4 largest); else 0.
    int Param;
    bool StartEnabled;
    bool StartVisible;

    QString NameText() const { return QString::fromUtf16(Name); }
    QString CategoryText() const { return QString::fromUtf16(Category); }
    QString CaptionText() const { return QString::fromUtf16(Caption); }
    QString HintText() const { return QString::fromUtf16(Hint); }
    int StateKey() const { return int(Tag & CommandStateKeyMask); }
};

// Every command of the main window, 206 rows.
std::span<const TCommandDef> CommandTable();
// The row of Name (case-sensitive, as every file names them); absent for an unknown name.
const TCommandDef* FindCommandDef(QStringView Name);
