#pragma once
// A failure's message as a page shows it after its own prefix ("提交失败: …"): without a leading
// "Exception: " that a server or a lower layer may have put before it.
#include "app_export.h"

#include <QString>

#include <exception>

APP_EXPORT QString failureMessage(QString text);
APP_EXPORT QString failureMessage(std::exception_ptr e);
