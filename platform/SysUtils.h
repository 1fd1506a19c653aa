#pragma once
// The few pieces of the class library's run-time that every unit leans on: the root object with
// its class name, the exception base and its common descendants.

#include <QString>
#include <QByteArray>
#include <cstdint>
#include <exception>

using TDateTime = double;  // days since 1899-12-30

inline const QString CRLF = QStringLiteral("\r\n");

// Root of the system's classes. ClassName answers the name the system gives the class; it is
// what the framework's error texts and stored class names use.
class TObject {
public:
    virtual ~TObject() = default;
    virtual QString ClassName() const { return QStringLiteral("TObject"); }
};

#define WLX_CLASSNAME(Name) \
    QString ClassName() const override { return QStringLiteral(#Name); }

// Exception base: a std::exception that carries a wide message.
class Exception : public std::exception {
public:
    explicit Exception(const QString& Msg) : FMessage(Msg), FUtf8(Msg.toUtf8()) {}
    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& Msg) { FMessage = Msg; FUtf8 = Msg.toUtf8(); }
    const char* what() const noexcept override { return FUtf8.constData(); }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Declares an exception class derived from Base that answers its own class name.
#define WLX_EXCEPTION(Name, Base)                                                   \
    class Name : public Base {                                                      \
    public:                                                                         \
        using Base::Base;                                                           \
        QString ClassName() const override { return QStringLiteral(#Name); }        \
    }

WLX_EXCEPTION(EConvertError, Exception);
WLX_EXCEPTION(EAbort, Exception);
WLX_EXCEPTION(EAccessViolation, Exception);
WLX_EXCEPTION(EInvalidOperation, Exception);
WLX_EXCEPTION(EListError, Exception);
WLX_EXCEPTION(EStringListError, Exception);
WLX_EXCEPTION(EAssertionFailed, Exception);
WLX_EXCEPTION(EOSError, Exception);

// Assert of the class library: raises EAssertionFailed with the message when Cond is false.
inline void Assert(bool Cond, const QString& Msg)
{
    if (!Cond)
        throw EAssertionFailed(Msg);
}
