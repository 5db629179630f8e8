#pragma once
// Every failure a user may see is an AppError carrying the text to show.
#include "app_export.h"

#include <QString>
#include <exception>
#include <string>

class APP_EXPORT AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    ~AppError() override;

    // The text a user sees.
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A JSON value that does not have the form a record demands.
class APP_EXPORT FormatError : public AppError {
public:
    using AppError::AppError;
    ~FormatError() override;
};

// The text a user sees of any failure that reaches a page: the message alone, without a leading
// "Exception: " that a server or a lower layer may have put before it. A page puts its own prefix
// ("提交失败: …") in front with prefixedFailure.
APP_EXPORT QString errorText(const std::exception& e);
APP_EXPORT QString errorText(std::exception_ptr e);
APP_EXPORT QString errorText(QString text);

// `prefix` then `message`, without repeating a prefix the message already begins with:
// "导出失败: " and "导出失败：…" count as the same prefix whichever colon either uses, with or
// without a space. A message that is empty or only the prefix's word shows the word alone.
APP_EXPORT QString prefixedFailure(const QString& prefix, const QString& message);
