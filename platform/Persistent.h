#pragma once
// The class library's persistent object: the base of objects that can copy their contents from
// another object of a compatible class through Assign.

#include "platform/SysUtils.h"

class TPersistent : public TObject {
public:
    WLX_CLASSNAME(TPersistent)

    // Copies Source into this object; the base hands the work to Source's AssignTo, which
    // raises EConvertError when neither side knows the other.
    virtual void Assign(TPersistent* Source)
    {
        if (Source)
            Source->AssignTo(this);
        else
            AssignError(nullptr);
    }

protected:
    virtual void AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

    [[noreturn]] void AssignError(const TPersistent* Source) const
    {
        const QString SourceName = Source ? Source->ClassName() : QStringLiteral("nil");
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(SourceName, ClassName()));
    }
};
