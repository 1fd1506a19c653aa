/*
 * Reads the same four captions before and after loading the translations and compares the two
 * lists, then puts the application's translators and default locale back.
 */
#include "browser/window/AppTranslations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTranslator>
#include <QWebEnginePage>
#include <QWebEngineProfile>

// The standard buttons of a question and the engine's page menu speak Japanese once the
// program's translations are in; without them they are English.
TEST(AppTranslationsTest, StandardButtonsAndPageMenuSpeakJapanese)
{
    const QLocale Old;
    // Runs on every way out, including the early return of a failed ASSERT, so later tests in this
    // process don't inherit Japanese.
    const auto Restore = qScopeGuard([&] {
        // findChildren returns its own list, so deleting children inside the loop is fine; a
        // deleted QTranslator also uninstalls itself.
        for (QTranslator* T : QCoreApplication::instance()->findChildren<QTranslator*>())
            if (T->objectName().startsWith(QLatin1String("AppTranslation_")))
                delete T;
        QLocale::setDefault(Old);
    });
    // Builds fresh objects on each call, so the captions are looked up under the translators
    // installed at that moment.
    const auto Texts = [] {
        QMessageBox Box(QMessageBox::Question, QStringLiteral("確認"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        // Declared before the page because the profile must outlive it.
        QWebEngineProfile Profile;
        QWebEnginePage Page(&Profile);
        return QStringList{Box.button(QMessageBox::Yes)->text(), Box.button(QMessageBox::No)->text(),
                           Page.action(QWebEnginePage::Back)->text(), Page.action(QWebEnginePage::Reload)->text()};
    };
    const QStringList English = Texts();
    // Strips the mnemonic mark, so "&Yes" and "Yes" both pass.
    EXPECT_EQ(English.value(0).remove(u'&'), QStringLiteral("Yes"));

    EXPECT_TRUE(LoadAppTranslations().contains(QStringLiteral("qtbase")));
    EXPECT_EQ(QLocale().language(), QLocale::Japanese);
    const QStringList Japanese = Texts();
    ASSERT_EQ(Japanese.size(), 4);
    EXPECT_TRUE(Japanese[0].startsWith(QStringLiteral("はい"))) << Japanese[0].toStdString();
    EXPECT_TRUE(Japanese[1].startsWith(QStringLiteral("いいえ"))) << Japanese[1].toStdString();
    // Indexes 2 and 3 are Back and Reload; only a change from English is required, not a wording.
    for (int I = 2; I < 4; ++I)
        EXPECT_NE(Japanese[I], English[I]) << Japanese[I].toStdString();

    // A folder without Qt's catalogues: none is installed.
    EXPECT_TRUE(LoadAppTranslations(QStringLiteral("/nonexistent")).isEmpty());
}
