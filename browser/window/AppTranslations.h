#pragma once
// The program speaks Japanese: Qt's own texts (the standard buttons, the file dialogs) and the
// web engine's context menu and error pages follow the program's own texts.

#include <QLocale>
#include <QStringList>

// The locale the program runs in.
QLocale AppLocale();

// Makes AppLocale the default locale (the web engine takes its language from it when it
// starts, so this runs before the first page), installs the program's texts of the engine's
// page menu and Qt's translations from Folder (empty: Qt's translation folder). Answers Qt's
// catalogues installed; one that is missing leaves its texts in English.
QStringList LoadAppTranslations(const QString& Folder = QString());
