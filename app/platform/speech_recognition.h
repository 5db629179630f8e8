#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class APP_EXPORT SpeechRecognition {
public:
    virtual ~SpeechRecognition();
    // False where no recogniser exists; callers then hide voice input.
    virtual QCoro::Task<bool> initialize() = 0;
    // Partial and final results go to onResult(text, isFinal).
    virtual QCoro::Task<bool> listen(QString locale, std::function<void(QString, bool)> onResult) = 0;
    virtual void stop() = 0;
};
