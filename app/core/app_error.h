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

// The user-facing text of any exception that reaches a page.
APP_EXPORT QString errorText(const std::exception& e);
APP_EXPORT QString errorText(std::exception_ptr e);
