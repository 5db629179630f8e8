#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// Secrets (the sign-in token). Never falls back to a plain file: where no secure store exists,
// available() is false, writes store nothing and return false.
class APP_EXPORT SecureStorage {
public:
    virtual ~SecureStorage();
    virtual bool available() const = 0;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};
