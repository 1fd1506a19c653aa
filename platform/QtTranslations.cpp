/*
 * Loads one translation catalogue for a locale and installs it application-wide, discarding the
 * translator on failure.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtTranslation(const QLocale& Locale, const QString& Catalogue, const QString& Folder)
{
    const QString Dir = Folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : Folder;
    QCoreApplication* App = QCoreApplication::instance();
    // Installing takes no ownership; the application as parent keeps the translator alive after
    // return.
    auto* T = new QTranslator(App);
    T->setObjectName(QStringLiteral("AppTranslation_") + Catalogue);
    if (T->load(Locale, Catalogue, QStringLiteral("_"), Dir) && QCoreApplication::installTranslator(T))
        return true;
    delete T;
    return false;
}
