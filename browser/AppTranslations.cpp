/*
 * Makes Japanese the program's default locale and installs Qt's own translation catalogues for it,
 * returning the names of those that took effect; a missing one costs a warning, not a failure.
 */
#include "browser/AppTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "wendlarix.translations")

}  // namespace

QLocale AppLocale()
{
    return QLocale(QLocale::Japanese, QLocale::Japan);
}

QStringList LoadAppTranslations(const QString& Folder)
{
    const QLocale Locale = AppLocale();
    QLocale::setDefault(Locale);
    const QString Dir = Folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : Folder;
    QStringList Installed;
    // qtbase: buttons, dialogs, edit menus; qtwebengine: the engine's context menu entries.
    for (const QString& Catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        auto* T = new QTranslator(QCoreApplication::instance());
        // The lookup goes from specific to general, such as qtbase_ja_JP before qtbase_ja. A
        // translator that fails either step is deleted at once, not kept until the application
        // goes.
        if (T->load(Locale, Catalogue, QStringLiteral("_"), Dir) && QCoreApplication::installTranslator(T)) {
            Installed.append(Catalogue);
        } else {
            qCWarning(lcTranslations).noquote() << "no" << Catalogue << "translation for" << Locale.name() << "in" << Dir;
            delete T;
        }
    }
    return Installed;
}
