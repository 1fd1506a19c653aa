/*
 * Joins the error text in one buffer, which ends with the second line break when the detail is
 * empty.
 */
#include "RUV/RuvError.h"

QString MethodErrorText(const QString& ClassName, const QString& Method, const QString& Message,
                        const QString& Detail)
{
    QString S;
    S.reserve(ClassName.size() + Method.size() + Message.size() + Detail.size() + 6);
    S += ClassName;
    S += u'.';
    S += Method;
    S += u':';
    S += CRLF;
    S += Message;
    S += CRLF;
    S += Detail;
    return S;
}
