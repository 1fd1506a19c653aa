#pragma once
// Trasklet's settings: section "Main" of one ini file, read by index.

#include "Common/Options.h"

class QWidget;

class TDovetraskOptions : public TOptions {
public:
    WLX_CLASSNAME(TDovetraskOptions)
    // Declares every key with its default, so a file without a key leaves the default.
    TDovetraskOptions();

    // Booleans: 1 ConfirmBeforeConvertToXBEL, 2 ConfirmBeforeConvertFromXBEL.
    // Integers: 1 Splitter1.Top, 2 Splitter2.Top, 3 LastPageIndex. Strings: 1 Output1,
    // 2 Output2. Any other index raises EOptions.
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
