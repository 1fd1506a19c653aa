/*
 * Answers for code that needs the main window: MainServices() returns the object last registered,
 * or a built-in default while none is. The settings methods forward to free functions, and two
 * helpers work out toolbar file paths and preset names.
 */
#include "browser/window/MainServices.h"

#include "browser/pages/IEFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

TMainServices DefaultServices;
TMainServices* GServices = nullptr;

}  // namespace

QString ResolveToolbarFileName(const QString& FileName, const QString& DataPath)
{
    // With DataPath "/d/", "my.ini" becomes "/d/my.ini", "sets\" becomes "sets/Toolbar.ini" and an
    // empty name "/d/Toolbar.ini".
    QString Name = FileName;
    Name.replace(u'\\', u'/');
    if (!Name.contains(u'/'))
        Name = DataPath + Name;
    if (Name.endsWith(u'/'))
        Name += MainServicesTexts::ToolbarFileName;
    return Name;
}

void ListPresetNames(const QString& Pattern, TWideStringList& Names)
{
    const QFileInfo P(QString(Pattern).replace(u'\\', u'/'));
    QStringList Found;
    for (const QFileInfo& F : QDir(P.path()).entryInfoList({P.fileName()}, QDir::Files | QDir::Hidden))
        Found.append(F.completeBaseName());
    std::sort(Found.begin(), Found.end());
    Names.Clear();
    Names.AddStrings(Found);
}

void TMainServices::SetWinInetProxy(const QString& Text)
{
    ::SetWinInetProxy(Text);
}

QString TMainServices::BrowserSecuritiesToText(TBrowserSecurities Securities) const
{
    // The leading :: picks the free function; without it the method would call itself.
    return ::BrowserSecuritiesToText(Securities);
}

QString TMainServices::OptionsFileName() const
{
    // One name whatever the program file is called.
    return DataPath() + QStringLiteral("Wendlarix.ini");
}

TMainServices* MainServices()
{
    return GServices ? GServices : &DefaultServices;
}

void SetMainServices(TMainServices* Services)
{
    // Not owned: pass null before the object is destroyed.
    GServices = Services;
}
