#include "core/spawn.h"

#include "core/app_error.h"

#include <QDebug>

void reportUncaught(std::exception_ptr error)
{
    qWarning().noquote() << QStringLiteral("[Uncaught]") << errorText(error);
}
