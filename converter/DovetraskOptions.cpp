/*
 * Maps numeric option indexes to named keys in one section of a settings tree and picks the ini
 * file that holds them. The constructor fills the tree with defaults, so it has to run before a
 * file is loaded over them. Each getter and setter asks a key function for the name and hands an
 * index without one to TOptions. The tree has a current section shared by all accessors, which is
 * why each one names its section before it reads or writes.
 */
#include "converter/DovetraskOptions.h"

#include "RUV/RuvPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace Trasklet {

namespace {

const QString SMain = QStringLiteral("Main");

// Indexes count separately for each type: 1 is a confirmation here, a splitter position in
// IntegerKey and an output folder in StringKey. A null result tells the caller to use the base
// class.
const char16_t* BooleanKey(int Index)
{
    switch (Index) {
    case DovetraskOptionIndex::ConfirmBeforeConvertToXBEL: return u"ConfirmBeforeConvertToXBEL";
    case DovetraskOptionIndex::ConfirmBeforeConvertFromXBEL: return u"ConfirmBeforeConvertFromXBEL";
    default: return nullptr;
    }
}

const char16_t* IntegerKey(int Index)
{
    switch (Index) {
    // The two splitter indexes must stay consecutive, because the form computes them as
    // Splitter1Top + page. The dot is part of the key name, not a path.
    case DovetraskOptionIndex::Splitter1Top: return u"Splitter1.Top";
    case DovetraskOptionIndex::Splitter2Top: return u"Splitter2.Top";
    case DovetraskOptionIndex::LastPageIndex: return u"LastPageIndex";
    default: return nullptr;
    }
}

const char16_t* StringKey(int Index)
{
    switch (Index) {
    // Output1 and Output2 must stay consecutive too: the batch run computes Output1 + page.
    case DovetraskOptionIndex::Output1: return u"Output1";
    case DovetraskOptionIndex::Output2: return u"Output2";
    default: return nullptr;
    }
}

// Pages count from 0 but the key names from 1, so page 1 reads "LastSelectedPlugin2".
const char16_t* PluginKey(int Page)
{
    switch (Page) {
    case 0: return u"LastSelectedPlugin1";
    case 1: return u"LastSelectedPlugin2";
    default: return nullptr;
    }
}

// Expects a name ending in a zero unit; callers test for null first.
QString Key(const char16_t* Name) { return QString::fromUtf16(Name); }

}  // namespace

TDovetraskOptions::TDovetraskOptions()
{
    Tree()->OpenSection(SMain);
    Tree()->WriteString(QStringLiteral("Placement"), QString());
    // Confirmation starts switched on. The same defaults are passed again by the getters, so a
    // changed default has to be changed in both places.
    Tree()->WriteBool(QStringLiteral("ConfirmBeforeConvertToXBEL"), true);
    Tree()->WriteBool(QStringLiteral("ConfirmBeforeConvertFromXBEL"), true);
    // 0 means that no position is stored: the form applies a splitter position only when it is
    // above 0.
    Tree()->WriteInteger(QStringLiteral("Splitter1.Top"), 0);
    Tree()->WriteInteger(QStringLiteral("Splitter2.Top"), 0);
    Tree()->WriteString(QStringLiteral("LastSelectedPlugin1"), QString());
    Tree()->WriteString(QStringLiteral("LastSelectedPlugin2"), QString());
    Tree()->WriteInteger(QStringLiteral("LastPageIndex"), 0);
    Tree()->WriteString(QStringLiteral("Output1"), QString());
    Tree()->WriteString(QStringLiteral("Output2"), QString());
}

bool TDovetraskOptions::GetBoolean(int Index)
{
    const char16_t* Name = BooleanKey(Index);
    if (!Name)
        return TOptions::GetBoolean(Index);
    Tree()->SelectSection(SMain);
    return Tree()->ReadBool(Key(Name), true);
}

int32_t TDovetraskOptions::GetInteger(int Index)
{
    const char16_t* Name = IntegerKey(Index);
    if (!Name)
        return TOptions::GetInteger(Index);
    Tree()->SelectSection(SMain);
    return Tree()->ReadInteger(Key(Name), 0);
}

QString TDovetraskOptions::GetString(int Index)
{
    const char16_t* Name = StringKey(Index);
    if (!Name)
        return TOptions::GetString(Index);
    Tree()->SelectSection(SMain);
    return Tree()->ReadString(Key(Name), QString());
}

void TDovetraskOptions::SetBoolean(int Index, bool Value)
{
    const char16_t* Name = BooleanKey(Index);
    if (!Name)
        return TOptions::SetBoolean(Index, Value);
    Tree()->OpenSection(SMain);
    Tree()->WriteBool(Key(Name), Value);
}

void TDovetraskOptions::SetInteger(int Index, int32_t Value)
{
    const char16_t* Name = IntegerKey(Index);
    if (!Name)
        return TOptions::SetInteger(Index, Value);
    Tree()->OpenSection(SMain);
    Tree()->WriteInteger(Key(Name), Value);
}

void TDovetraskOptions::SetString(int Index, const QString& Value)
{
    const char16_t* Name = StringKey(Index);
    if (!Name)
        return TOptions::SetString(Index, Value);
    Tree()->OpenSection(SMain);
    Tree()->WriteString(Key(Name), Value);
}

// For a page other than 0 or 1 Title is not touched, so the caller should pass a string that
// already has a usable value.
void TDovetraskOptions::GetLastSelectedPlugin(int Page, QString& Title)
{
    if (const char16_t* Name = PluginKey(Page)) {
        Tree()->SelectSection(SMain);
        Title = Tree()->ReadString(Key(Name), QString());
    }
}

void TDovetraskOptions::SetLastSelectedPlugin(int Page, const QString& Title)
{
    if (const char16_t* Name = PluginKey(Page)) {
        Tree()->OpenSection(SMain);
        Tree()->WriteString(Key(Name), Title);
    }
}

// The whole placement is one string; StrToFormPlacement and FormPlacementToStr must agree on its
// form. The constructor's default passes an empty one.
void TDovetraskOptions::LoadPlacement(QWidget* Form)
{
    Tree()->SelectSection(SMain);
    StrToFormPlacement(Tree()->ReadString(QStringLiteral("Placement"), QString()), Form);
}

void TDovetraskOptions::SavePlacement(QWidget* Form)
{
    Tree()->OpenSection(SMain);
    Tree()->WriteString(QStringLiteral("Placement"), FormPlacementToStr(Form));
}

// Needs the application object, whose file path supplies the base name. That name is cut at the
// last dot: an executable "tool-1.2" uses "tool-1.ini".
QString DovetraskOptionsFileName()
{
    const QString Base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QString Beside = GetExePath() + Base + QStringLiteral(".ini");
    const QFileInfo Info(Beside);
    // The file beside the program counts only if it already exists, so placing a writable ini
    // there is what switches to portable settings. Nothing is created here.
    if (Info.isFile() && Info.isWritable())
        return Beside;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + Base
         + u'/' + Base + QStringLiteral(".ini");
}

}  // namespace Trasklet
