#include "platform/AppException.h"

#include "platform/SysUtils.h"

#include <QDebug>

#include <utility>

namespace {

TExceptionEvent& CurrentHandler()
{
    static TExceptionEvent Handler;
    return Handler;
}

} // namespace

void ApplicationHandleException(const std::exception& E)
{
    if (const TExceptionEvent& Handler = CurrentHandler()) {
        Handler(E);
        return;
    }
    if (auto* Ex = dynamic_cast<const Exception*>(&E))
        qWarning().noquote() << Ex->ClassName() << Ex->Message();
    else
        qWarning().noquote() << E.what();
}

TExceptionEvent SetApplicationOnException(TExceptionEvent Handler)
{
    return std::exchange(CurrentHandler(), std::move(Handler));
}
