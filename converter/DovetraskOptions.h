#pragma once
// Trasklet's settings: section "Main" of one ini file, read by index.

#include "Common/Options.h"

class QWidget;

namespace Trasklet {

// The indexes of Trasklet's options, named after the keys they read ("Splitter1.Top" as
// Splitter1Top); each accessor's index table is the switch in DovetraskOptions.cpp.
namespace DovetraskOptionIndex {
// Booleans
constexpr int ConfirmBeforeConvertToXBEL = 1;
constexpr int ConfirmBeforeConvertFromXBEL = 2;
// Integers
constexpr int Splitter1Top = 1;
constexpr int Splitter2Top = 2;
constexpr int LastPageIndex = 3;
// Strings
constexpr int Output1 = 1;
constexpr int Output2 = 2;
}  // namespace DovetraskOptionIndex

class TDovetraskOptions : public TOptions {
public:
    WLX_CLASSNAME(TDovetraskOptions)
    // Declares every key with its default, so a file without a key leaves the default.
    TDovetraskOptions();

    // The indexes of DovetraskOptionIndex; any other index raises EOptions.
    bool GetBoolean(int Index) override;
    int32_t GetInteger(int Index) override;
    QString GetString(int Index) override;
    void SetBoolean(int Index, bool Value) override;
    void SetInteger(int Index, int32_t Value) override;
    void SetString(int Index, const QString& Value) override;

    // Page 0 or 1; another page leaves Title as it was or changes nothing.
    void GetLastSelectedPlugin(int Page, QString& Title);
    void SetLastSelectedPlugin(int Page, const QString& Title);

    void LoadPlacement(QWidget* Form);
    void SavePlacement(QWidget* Form);
};

// Where the options live: "<exe>.ini" beside the executable when that file exists and may be
// written (a portable copy), else $XDG_CONFIG_HOME/<exe>/<exe>.ini.
QString DovetraskOptionsFileName();

}  // namespace Trasklet
