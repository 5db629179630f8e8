#pragma once
// A failure's message as a page shows it after its own prefix ("提交失败: …"): without a leading
// "Exception: " that a server or a lower layer may have put before it.
#include "app_export.h"

#include <QString>

#include <exception>

APP_EXPORT QString failureMessage(QString text);
APP_EXPORT QString failureMessage(std::exception_ptr e);

// `prefix` then `message`, without repeating a prefix the message already begins with:
// "导出失败: " and "导出失败：…" count as the same prefix whichever colon either uses, with or
// without a space. A message that is empty or only the prefix's word shows the word alone.
APP_EXPORT QString prefixedFailure(const QString& prefix, const QString& message);
