#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QStringList>

class APP_EXPORT ShareSheet {
public:
    virtual ~ShareSheet();
    // Offers files to other programs; false (quietly) where no share sheet exists.
    virtual QCoro::Task<bool> shareFiles(QStringList paths, QString text) = 0;
};
