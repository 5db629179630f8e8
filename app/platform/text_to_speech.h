#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>

class APP_EXPORT TextToSpeech {
public:
    virtual ~TextToSpeech();
    virtual bool available() const = 0;
    // Speaks in the given locale ("zh-CN"); true once speaking has started.
    virtual QCoro::Task<bool> speak(QString text, QString locale) = 0;
    virtual void stop() = 0;
};
