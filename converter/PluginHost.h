#pragma once
// The conversion core of Trasklet: finding the plug-ins of the plugin folder, reading their
// information, and one conversion through a plug-in. No widgets, so a batch run needs no
// display.

#include "converter/PluginAbi.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace Trasklet {

// The two conversion directions; the value is the page index of the window and the index of
// the options' LastSelectedPlugin accessors.
enum TConvertPage { cpToXBEL = 0, cpFromXBEL = 1 };
const char* ConvertExportName(int Page);

// A text that the host hands to a plug-in: nullptr for an empty text, else a zeroed block of
// 2 x length + 2 bytes holding the UTF-16 units and a terminating zero. Freed with free().
char16_t* GlobalAllocWideString(const QString& Text);

// Lines separated by CR LF, CR, LF or U+2028; a trailing break ends the last line.
QStringList SplitInfoLines(const QString& Text);

// The "Key=Value" lines of a plug-in's version text. A line without "=" is skipped, keys are
// trimmed and compared exactly, the first occurrence of a key wins.
QMap<QString, QString> ParseVersionInfo(const QString& Text);

// "ProductName  v" + FileVersion without its last two characters ("1.0.1.0" -> "  v1.0.1").
QString PluginTitle(const QString& ProductName, const QString& FileVersion);

// The checks before a plug-in file is loaded. The file (not a link to it) must be a regular
// file in an absolute path; it and its folder must be owned by the user or root and not be
// writable by group or others. A symbolic link is followed only to a file inside the same folder
// (or a subfolder of it, whose folders pass the same checks). Fd is the checked file, opened
// without following a link, and LoadPath the path that names it (a link's target); Fd is -1
// when the file is not to be loaded, with Error saying why and Refused set for a refusal on
// these grounds (not for a file that is merely missing). The caller closes Fd.
struct TPluginFileCheck {
    int Fd = -1;
    QString LoadPath;
    bool Refused = false;
    QString Error;
};
TPluginFileCheck OpenPluginFile(const QString& FileName);

// One loaded plug-in library; unloaded when the object goes. Only a file that passes
// OpenPluginFile is loaded.
class TPluginLibrary {
public:
    explicit TPluginLibrary(const QString& FileName);
    ~TPluginLibrary();
    TPluginLibrary(const TPluginLibrary&) = delete;
    TPluginLibrary& operator=(const TPluginLibrary&) = delete;

    bool Loaded() const { return FHandle != nullptr; }
    // Set when the file was refused for its permissions (not when dlopen failed).
    bool Refused() const { return FRefused; }
    const QString& Error() const { return FError; }

    void* Symbol(const char* Name) const;
    // Copies a text returned by the plug-in and frees it through the plug-in's FreeString, or
    // with free() when it has none. A null Text gives a null QString.
    QString TakeString(char16_t* Text) const;

private:
    void* FHandle = nullptr;
    bool FRefused = false;
    QString FError;
};

struct TPluginInfo {
    QImage Icon;  // a copy, valid after the library is unloaded; null when it has none
    QString Title;
    QString FileName;
    QString Author;
    QString Description;
    std::array<QString, 3> InfoLines;
};

struct TPluginScan {
    // Entries of page 0 (ConvertToXBEL) and page 1 (ConvertFromXBEL) in scan order.
    std::array<QList<TPluginInfo>, 2> Pages;
    // Index of the entry reselected from the stored title, -1 when none.
    std::array<int, 2> Selected{-1, -1};
    // Plug-in files refused for their permissions: "path: reason".
    QStringList Refused;
    // Plug-ins whose reader crashed, hung or garbled its answer: "path: reason".
    QStringList Failed;
};

struct TPluginAnswer;

// Adds the entries of one plug-in's answer to the scan (nothing for an unlisted one or one with
// fewer than three information lines) and reselects from LastSelected as LoadPlugins says.
void AddPluginEntries(const QString& Path, const TPluginAnswer& Answer, TPluginScan& Scan,
                      std::array<QString, 2>& LastSelected);

// Scans Dir (ending in "/") for "*.bcp" files, each read by a reader process (PluginReader.h).
// LastSelected holds the stored titles of both pages; a page's first entry with that title is
// selected and its stored title cleared. A file that does not load, lacks GetPluginInfo or
// gives fewer than three lines is left out; an exception inside a plug-in call leaves the file
// out too; a refused file and a reader that failed are listed in the scan and left out.
TPluginScan LoadPlugins(const QString& Dir, std::array<QString, 2>& LastSelected,
                        bool WithIcons = true);

// Outcome of one conversion. Result codes of a batch run: 401 BadOutput, 402 NoResult,
// 403 NotLoaded and Failed; Done leaves the code as it was.
struct TConvertOutcome {
    // Failed: an exception left the plug-in, or it said through ConvertFailed that it failed.
    enum TKind { Done, NoResult, BadOutput, NotLoaded, Failed };
    TKind Kind = Done;
    // Done: the plug-in's message; otherwise the text shown for the failure.
    QString Message;
    // Done: what the plug-in warned of (ConvertWarnings), one warning per line; else empty.
    QStringList Warnings;
    // The normalised output folder, ending in "/": what the output box shows afterwards.
    QString Output;
};

// The output box text made an output folder: characters up to U+0020 trimmed at both ends,
// the program folder when nothing is left, "/" appended when missing.
QString NormaliseOutput(const QString& OutputText, const QString& ProgramDir);

// Normalises and creates the output folder, loads the plug-in by FileName, calls the page's
// export with Input (nullptr when empty) and the folder, and always unloads it. An exception
// that leaves the plug-in becomes Failed with its message.
TConvertOutcome ConvertWithPlugin(int Page, const QString& FileName, const QString& InputText,
                                  const QString& OutputText, const QString& ProgramDir);

}  // namespace Trasklet
