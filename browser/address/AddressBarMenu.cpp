/*
 * Turns the bytes of a menu file into a tree of entries, the tree into menu actions, and an action
 * back into its command. ParseAddressBarMenu keeps track of the nesting and leaves caption and
 * command to ParseAddressMenuItem. BuildAddressBarMenu puts each command into its action's data,
 * from which CommandOfItem and FindDefaultCommand read it. The two Compose functions expand a
 * command's template and only return text; they start nothing.
 */
#include "browser/address/AddressBarMenu.h"

#include "platform/Classes.h"
#include "platform/WideStrings.h"

#include <QAction>
#include <QMenu>
#include <QProcess>

namespace {

const struct {
    const char* Name;
    TAddressbarBuiltin Builtin;
} Builtins[] = {{"Go", abGo},           {"SearchEngine", abSearchEngine},       {"SearchPage", abSearchPage},
                {"Hilight", abHilight}, {"SearchFavorites", abSearchFavorites}, {"Reload", abReload}};

// Case and blanks around the name do not count: "wendlarix: reload" gives abReload.
TAddressbarBuiltin BuiltinOf(const QString& Name)
{
    for (const auto& B : Builtins)
        if (Name.trimmed().compare(QLatin1String(B.Name), Qt::CaseInsensitive) == 0)
            return B.Builtin;
    return abGo;
}

}  // namespace

TAddressMenuEntry ParseAddressMenuItem(const QString& Line)
{
    TAddressMenuEntry E;
    // Only the first "|" divides the line, so an address may hold more of them. Without one the
    // whole line is the caption and the item becomes a browser command with an empty template.
    const qsizetype Bar = Line.indexOf(u'|');
    QString Caption = (Bar < 0 ? Line : Line.left(Bar)).trimmed();
    const QString Command = Bar < 0 ? QString() : Line.mid(Bar + 1).trimmed();
    TAddressbarMenuCommand& C = E.Command;
    // The signs are read in this order and the caption is not trimmed between them: ">$Find" sets
    // Default and Dollar and leaves "Find", while "> $Find" sets Default only and leaves " $Find".
    if (Caption.startsWith(u'>')) {
        C.Default = true;
        Caption.remove(0, 1);
    }
    if (Caption.startsWith(u'$')) {
        C.Dollar = true;
        Caption.remove(0, 1);
    } else if (Caption.startsWith(u'!')) {
        C.Bang = true;
        Caption.remove(0, 1);
    }
    E.Caption = Caption;
    E.Hint = Command;
    if (Command.startsWith(QLatin1String("wendlarix:"), Qt::CaseInsensitive)) {
        C.Kind = akWendlarix;
        C.Builtin = BuiltinOf(Command.mid(Command.indexOf(u':') + 1));
    } else if (Command.startsWith(QLatin1String("application:"), Qt::CaseInsensitive)) {
        C.Kind = akApplication;
        // The cut is at the first colon, the prefix's own, so "application:C:/a.exe" keeps
        // "C:/a.exe".
        C.Text = Command.mid(Command.indexOf(u':') + 1);
    } else {
        C.Kind = akBrowser;
        C.Text = Command;
    }
    return E;
}

std::vector<TAddressMenuEntry> ParseAddressBarMenu(const QByteArray& Bytes)
{
    TMemoryStream Stream(Bytes);
    TWideStringList Lines;
    Lines.LoadFromStream(&Stream);
    std::vector<TAddressMenuEntry> Top;
    // The path of open submenus as indexes, from the top level down.
    std::vector<size_t> Open;
    // Walks down from Top on each call. Pointers to the open lists could dangle once a push_back
    // moves the entries; indexes stay right.
    const auto Current = [&]() -> std::vector<TAddressMenuEntry>& {
        std::vector<TAddressMenuEntry>* List = &Top;
        for (size_t I : Open)
            List = &(*List)[I].Children;
        return *List;
    };
    int Entries = 0;
    for (int I = 0; I < Lines.Count() && Entries < AddressMenuMaxEntries; ++I) {
        const QString Line = Lines.Strings(I).trimmed();
        if (Line.isEmpty() || Line.startsWith(u'#') || Line.startsWith(u'/'))
            continue;
        if (Line.startsWith(u']')) {
            if (!Open.empty())
                Open.pop_back();
            continue;
        }
        // Separators and submenus count towards the limit too; skipped lines and "]" do not.
        ++Entries;
        TAddressMenuEntry E;
        if (Line.startsWith(u'-')) {
            E.Type = TAddressMenuEntry::etSeparator;
        } else if (Line.startsWith(u'[')) {
            E.Type = TAddressMenuEntry::etSubmenu;
            E.Caption = Line.mid(1).trimmed();
        } else {
            E = ParseAddressMenuItem(Line);
        }
        std::vector<TAddressMenuEntry>& List = Current();
        List.push_back(std::move(E));
        // E has been moved from by now, so the type is read from the stored entry. At the depth
        // limit the submenu is still listed but not opened.
        if (List.back().Type == TAddressMenuEntry::etSubmenu && Open.size() < size_t(AddressMenuMaxDepth))
            Open.push_back(List.size() - 1);
    }
    return Top;
}

void BuildAddressBarMenu(QMenu* Menu, const std::vector<TAddressMenuEntry>& Entries)
{
    for (const TAddressMenuEntry& E : Entries) {
        switch (E.Type) {
        case TAddressMenuEntry::etSeparator:
            Menu->addSeparator();
            break;
        case TAddressMenuEntry::etSubmenu:
            BuildAddressBarMenu(Menu->addMenu(E.Caption), E.Children);
            break;
        case TAddressMenuEntry::etItem: {
            QAction* A = Menu->addAction(E.Caption);
            A->setStatusTip(E.Hint);
            A->setToolTip(E.Hint);
            A->setData(QVariant::fromValue(E.Command));
            break;
        }
        }
    }
}

// The data comes out of the action as a temporary, so the command is copied into the caller's
// Store and the result points there; it is valid only as long as Store is.
const TAddressbarMenuCommand* CommandOfItem(const QAction* Item, TAddressbarMenuCommand& Store)
{
    if (!Item || !Item->data().canConvert<TAddressbarMenuCommand>() || Item->menu())
        return nullptr;
    Store = Item->data().value<TAddressbarMenuCommand>();
    return Store.Kind == akNone ? nullptr : &Store;
}

QAction* FindDefaultCommand(const QMenu* Menu)
{
    if (!Menu)
        return nullptr;
    for (QAction* A : Menu->actions()) {
        if (A->menu()) {
            if (QAction* Found = FindDefaultCommand(A->menu()))
                return Found;
            continue;
        }
        TAddressbarMenuCommand C;
        if (CommandOfItem(A, C) && C.Default)
            return A;
    }
    return nullptr;
}

bool HasAddressMenuItems(const QMenu* Menu)
{
    return Menu && !Menu->actions().isEmpty();
}

QString ComposeAddressTemplate(const QString& Template, const QString& Address, const TAddressMenuFolders& Folders)
{
    // One pass over the template: what a macro puts in (the address, a folder) is never read
    // for macros itself.
    const std::pair<QLatin1String, const QString*> Macros[] = {
        {QLatin1String("{URL}"), &Address}, {QLatin1String("{EXE_DIR}"), &Folders.ExeDir}, {QLatin1String("{INI_DIR}"), &Folders.IniDir}};
    QString S;
    S.reserve(Template.size() + Address.size());
    for (qsizetype I = 0; I < Template.size();) {
        bool Expanded = false;
        for (const auto& [Name, Value] : Macros)
            if (QStringView(Template).mid(I).startsWith(Name)) {
                S += *Value;
                I += Name.size();
                Expanded = true;
                break;
            }
        // A "{" that begins no macro is copied like any other character, so "{url}" comes out
        // unchanged.
        if (!Expanded)
            S += Template[I++];
    }
    return S;
}

TAddressMenuProgram ComposeApplicationCommand(const QString& Template, const QString& Address,
                                              const TAddressMenuFolders& Folders)
{
    TAddressMenuProgram P;
    const QStringList Words = QProcess::splitCommand(Template);
    if (Words.isEmpty())
        return P;
    // Removing {URL} can join the text around it into a new one: "{UR{URL}L}" becomes "{URL}". The
    // empty address passed here makes that one vanish as well.
    P.Program = ComposeAddressTemplate(QString(Words.first()).replace(QLatin1String("{URL}"), QString()), QString(), Folders);
    for (qsizetype I = 1; I < Words.size(); ++I)
        P.Arguments.append(ComposeAddressTemplate(Words[I], Address, Folders));
    return P;
}
