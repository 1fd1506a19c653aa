/*
 * Gives option sets their fallback accessors and ties one ini tree to a file. A call with an index
 * that no derived class handles ends in a base accessor, which raises EOptions through one shared
 * helper. Loading, saving and copying work on the tree as a whole, so they need no knowledge of
 * single indexes.
 */
#include "Common/Options.h"

#include "RUV/RuvError.h"
#include "RUV/RuvFileUtils.h"
#include "Common/TreeFiles.h"

#include <QFileInfo>

namespace {

const QString SInvalidIndex = QStringLiteral("invalid index");
const QString SNoImplementsIndex = QStringLiteral("No implements index");

[[noreturn]] void IndexError(const TObject* Obj, const char16_t* Method, const QString& Message, int Index)
{
    RaiseMethodErrorDetail<EOptions>(Obj, QString::fromUtf16(Method), Message, QString::number(Index));
}

}  // namespace

// ---- the shared accessors

bool TOptionAccessors::GetBoolean(int Index)
{
    // IndexError is declared noreturn, which is why the getters can end without a return value.
    IndexError(this, u"GetBoolean", SInvalidIndex, Index);
}

double TOptionAccessors::GetFloat(int Index)
{
    IndexError(this, u"GetFloat", SInvalidIndex, Index);
}

int32_t TOptionAccessors::GetInteger(int Index)
{
    IndexError(this, u"GetInteger", SInvalidIndex, Index);
}

QString TOptionAccessors::GetString(int Index)
{
    IndexError(this, u"GetString", SInvalidIndex, Index);
}

void TOptionAccessors::SetBoolean(int Index, bool)
{
    IndexError(this, u"SetBoolean", SNoImplementsIndex, Index);
}

void TOptionAccessors::SetFloat(int Index, double)
{
    IndexError(this, u"SetFloat", SNoImplementsIndex, Index);
}

void TOptionAccessors::SetInteger(int Index, int32_t)
{
    IndexError(this, u"SetInteger", SNoImplementsIndex, Index);
}

void TOptionAccessors::SetString(int Index, const QString&)
{
    IndexError(this, u"SetString", SNoImplementsIndex, Index);
}

// ---- TOptions

TOptions::TOptions() : FTree(TCustomTree::New<TIniTree>()) {}

TOptions::~TOptions() = default;

void TOptions::AssignOptions(TPersistent* Source)
{
    TOptions* From = dynamic_cast<TOptions*>(Source);
    // A null Source ends here too, since the cast of null gives null.
    if (From == nullptr)
        throw Exception(QStringLiteral("Source must be TOption."));
    // Assigning a set to itself would copy the tree onto itself, so it is skipped.
    if (From != this)
        FTree->Assign(From->Tree());
}

void TOptions::LoadFromFile(const QString& FileName)
{
    // A folder of that name counts as missing as well, and the tree keeps its present values.
    if (QFileInfo(FileName).isFile())
        FTree->LoadFromFile(FileName);
}

void TOptions::SaveToFile(const QString& FileName)
{
    // Options that did not change since they were read or written leave the file as it is.
    if (TreeFileHolds(*FTree, FileName))
        return;
    // A folder that cannot be made shows up as the file's creation error.
    ForceDirectoriesW(QFileInfo(FileName).absolutePath());
    FTree->SaveToFile(FileName);
}
