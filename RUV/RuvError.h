#pragma once
// Raisers of the library's uniform error texts: the class name, ".", the method name and ":",
// then the message on its own line, then (optionally) a detail. The text stays wide throughout.

#include "platform/SysUtils.h"

// ClassName + "." + Method + ":" CRLF + Message + CRLF + Detail.
QString MethodErrorText(const QString& ClassName, const QString& Method, const QString& Message,
                        const QString& Detail = QString());

template <class E>
[[noreturn]] void RaiseMethodError(const QString& ClassName, const QString& Method, const QString& Message)
{
    throw E(MethodErrorText(ClassName, Method, Message));
}

template <class E>
[[noreturn]] void RaiseMethodError(const TObject* Obj, const QString& Method, const QString& Message)
{
    RaiseMethodError<E>(Obj ? Obj->ClassName() : QString(), Method, Message);
}

template <class E>
[[noreturn]] void RaiseMethodErrorDetail(const QString& ClassName, const QString& Method, const QString& Message,
                                         const QString& Detail)
{
    throw E(MethodErrorText(ClassName, Method, Message, Detail));
}

template <class E>
[[noreturn]] void RaiseMethodErrorDetail(const TObject* Obj, const QString& Method, const QString& Message,
                                         const QString& Detail)
{
    RaiseMethodErrorDetail<E>(Obj ? Obj->ClassName() : QString(), Method, Message, Detail);
}
