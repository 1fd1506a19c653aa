#include "Options.h"

#include "RUV/RuvError.h"
#include "RUV/RuvFileUtils.h"

#include <QFileInfo>

namespace {

const QString SInvalidIndex = QStringLiteral("invalid index");
const QString SNoImplementsIndex = QStringLiteral("No implements index");

[[noreturn]] void IndexError(const TObject* Obj, const char16_t* Method, const QString& Message, int Index)
{
    RaiseMethodErrorDetail<EOptions>(Obj, QString::fromUtf16(Method), Message, QString::number(Index));
}

}  // namespace

// ---- TOptions

TOptions::TOptions() : FTree(TCustomTree::New<TIniTree>()) {}

TOptions::~TOptions() = default;

bool TOptions::GetBoolean(int Index)
{
    IndexError(this, u"GetBoolean", SInvalidIndex, Index);
}

double TOptions::GetFloat(int Index)
{
    IndexError(this, u"GetFloat", SInvalidIndex, Index);
}

int32_t TOptions::GetInteger(int Index)
{
    IndexError(this, u"GetInteger", SInvalidIndex, Index);
}

QString TOptions::GetString(int Index)
{
    IndexError(this, u"GetString", SInvalidIndex, Index);
}

void TOptions::SetBoolean(int Index, bool)
{
    IndexError(this, u"SetBoolean", SNoImplementsIndex, Index);
}

void TOptions::SetFloat(int Index, double)
{
    IndexError(this, u"SetFloat", SNoImplementsIndex, Index);
}

void TOptions::SetInteger(int Index, int32_t)
{
    IndexError(this, u"SetInteger", SNoImplementsIndex, Index);
}

void TOptions::SetString(int Index, const QString&)
{
    IndexError(this, u"SetString", SNoImplementsIndex, Index);
}

void TOptions::AssignOptions(TPersistent* Source)
{
    TOptions* From = dynamic_cast<TOptions*>(Source);
    if (From == nullptr)
        throw Exception(QStringLiteral("Source must be TOption."));
    if (From != this)
        FTree->Assign(From->Tree());
}

void TOptions::LoadFromFile(const QString& FileName)
{
    if (QFileInfo(FileName).isFile())
        FTree->LoadFromFile(FileName);
}

void TOptions::SaveToFile(const QString& FileName)
{
    // A folder that cannot be made shows up as the file's creation error.
    ForceDirectoriesW(QFileInfo(FileName).absolutePath());
    FTree->SaveToFile(FileName);
}

// ---- TSubOptions

bool TSubOptions::GetBoolean(int Index)
{
    IndexError(this, u"GetBoolean", SInvalidIndex, Index);
}

double TSubOptions::GetFloat(int Index)
{
    IndexError(this, u"GetFloat", SInvalidIndex, Index);
}

int32_t TSubOptions::GetInteger(int Index)
{
    IndexError(this, u"GetInteger", SInvalidIndex, Index);
}

QString TSubOptions::GetString(int Index)
{
    IndexError(this, u"GetString", SInvalidIndex, Index);
}

void TSubOptions::SetBoolean(int Index, bool)
{
    IndexError(this, u"SetBoolean", SNoImplementsIndex, Index);
}

void TSubOptions::SetFloat(int Index, double)
{
    IndexError(this, u"SetFloat", SNoImplementsIndex, Index);
}

void TSubOptions::SetInteger(int Index, int32_t)
{
    IndexError(this, u"SetInteger", SNoImplementsIndex, Index);
}

void TSubOptions::SetString(int Index, const QString&)
{
    IndexError(this, u"SetString", SNoImplementsIndex, Index);
}
