/*
 * Sets the program's language and answers the web engine's menu texts from a table built into the
 * code. Loading makes the Japanese locale the default, installs the built-in translator, then
 * tries Qt's catalogues. The order matters: Qt asks the translator installed last first, so the
 * built-in table is reached only for texts the catalogues lack. A text found nowhere stays as its
 * English source.
 */
#include "browser/window/AppTranslations.h"

#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "wendlarix.translations")

// The entries of the web engine's page menu and page actions. Qt's translations of this
// release have no catalogue for the engine, so the program brings its own texts; a catalogue
// of Qt's, when one is installed, comes before them.
class TEngineMenuTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No catalogue file is loaded here, so the base class would answer true, and installTranslator
    // sends no LanguageChange event for an empty translator.
    bool isEmpty() const override { return false; }
    // Looks up context and source joined by the \x1f character: "Back" in RenderViewContextMenuQt
    // gives "戻る". A miss gives a null string, which makes Qt go on to the next translator. The
    // disambiguation and the plural number are ignored.
    QString translate(const char* Context, const char* SourceText, const char*, int) const override
    {
        return Texts().value(QLatin1String(Context) + u'\x1f' + QLatin1String(SourceText));
    }

private:
    static const QHash<QString, QString>& Texts()
    {
        // Built once, at the first lookup, and only read afterwards.
        static const QHash<QString, QString> Table = [] {
            const std::pair<const char*, const char*> Menu[] = {
                {"Back", "戻る"},
                {"Forward", "進む"},
                {"Reload", "再読み込み"},
                {"Cut", "切り取り"},
                {"Copy", "コピー"},
                {"Paste", "貼り付け"},
                {"Undo", "元に戻す"},
                {"Redo", "やり直し"},
                {"Select all", "すべて選択"},
                {"Paste and match style", "書式なしで貼り付け"},
                {"Open link in new window", "リンクを新しいウィンドウで開く"},
                {"Open link in new tab", "リンクを新しいタブで開く"},
                {"Copy link address", "リンクのアドレスをコピー"},
                {"Save link", "リンク先を保存"},
                {"Copy image", "画像をコピー"},
                {"Copy image address", "画像のアドレスをコピー"},
                {"Save image", "画像を保存"},
                {"Copy media address", "メディアのアドレスをコピー"},
                {"Show controls", "コントロールを表示"},
                {"Loop", "繰り返し再生"},
                {"Save media", "メディアを保存"},
                {"Inspect", "要素を調査"},
                {"Exit full screen", "全画面表示を終了"},
                {"Save page", "ページを保存"},
                {"View page source", "ページのソースを表示"},
            };
            // Sources must match the engine's exactly, capitals and "&" included: "Bold" would not
            // find "&Bold".
            const std::pair<const char*, const char*> Page[] = {
                {"Stop", "中止"},
                {"Reload and Bypass Cache", "キャッシュを使わずに再読み込み"},
                {"Open link in this window", "リンクをこのウィンドウで開く"},
                {"Open link in new background tab", "リンクを新しいタブで背後に開く"},
                {"Toggle Play/Pause", "再生/一時停止"},
                {"Toggle Mute", "消音の切り替え"},
                {"Close Page", "ページを閉じる"},
                {"Unselect", "選択を解除"},
                {"&Bold", "太字(&B)"},
                {"&Italic", "斜体(&I)"},
                {"&Underline", "下線(&U)"},
                {"&Strikethrough", "取り消し線(&S)"},
                {"Align &Left", "左揃え(&L)"},
                {"Align &Center", "中央揃え(&C)"},
                {"Align &Right", "右揃え(&R)"},
                {"Align &Justified", "両端揃え(&J)"},
                {"&Indent", "字下げ(&I)"},
                {"&Outdent", "字下げを戻す(&O)"},
                {"Insert &Ordered List", "番号付きリスト(&O)"},
                {"Insert &Unordered List", "箇条書き(&U)"},
            };
            QHash<QString, QString> T;
            // The context is part of the key, so a text of one list is not found under the other's
            // context. Sources are plain ASCII, while the Japanese texts need decoding as UTF-8.
            for (const auto& [Source, Text] : Menu)
                T.insert(QStringLiteral("RenderViewContextMenuQt\x1f") + QLatin1String(Source), QString::fromUtf8(Text));
            for (const auto& [Source, Text] : Page)
                T.insert(QStringLiteral("QWebEnginePage\x1f") + QLatin1String(Source), QString::fromUtf8(Text));
            return T;
        }();
        return Table;
    }
};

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
    QCoreApplication* App = QCoreApplication::instance();
    // The application object must exist by now: it owns the translator, and installTranslator
    // works on it.
    auto* Own = new TEngineMenuTexts(App);
    Own->setObjectName(QStringLiteral("AppTranslation_engine"));
    QCoreApplication::installTranslator(Own);
    QStringList Installed;
    // qtbase: buttons, dialogs, edit menus; qtwebengine, where Qt has it, the engine's menu.
    for (const QString& Catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        // A missing catalogue is logged and the loop goes on, so one can be installed without the
        // other.
        if (InstallQtTranslation(Locale, Catalogue, Dir))
            Installed.append(Catalogue);
        else
            qCInfo(lcTranslations).noquote() << "no" << Catalogue << "translation for" << Locale.name() << "in" << Dir;
    }
    // Holds Qt's catalogues only; an empty list still leaves the built-in texts installed.
    return Installed;
}
