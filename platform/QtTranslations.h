#pragma once
// Qt's own translations of its texts (the standard buttons, the edit menus of line edits, the
// file dialogs), which both programs install for the locale they speak.

#include <QLocale>
#include <QString>

// Installs Qt's catalogue (for example "qtbase") for Locale from Folder (empty: Qt's translation
// folder) on the application; false, with nothing installed, when the catalogue is not there.
bool InstallQtTranslation(const QLocale& Locale, const QString& Catalogue, const QString& Folder = QString());
