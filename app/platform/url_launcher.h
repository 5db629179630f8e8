/*
 * Abstract interface for asking whether a URL can be opened and for opening it.
 */
#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QUrl>

class APP_EXPORT UrlLauncher {
public:
    virtual ~UrlLauncher();
    virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
    virtual QCoro::Task<bool> launch(QUrl url) = 0;
};
