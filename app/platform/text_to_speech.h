#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

// One engine per process: whoever speaks owns it until it stops or speaks again.
class APP_EXPORT TextToSpeech {
public:
    virtual ~TextToSpeech();
    virtual bool available() const = 0;
    // Speaks `text` in `locale` ("zh-CN") at `rate`, on a scale from 0 (slowest) through 0.5 (the
    // engine's normal pace) to 1 (fastest); QTextToSpeech's -1…1 scale takes rate * 2 - 1.
    // `onFinished` runs once when the text has been spoken to its end; never when stop() or a
    // later speak() cuts it short, nor when speaking fails. True once speaking has started.
    virtual QCoro::Task<bool> speak(QString text, QString locale, double rate, std::function<void()> onFinished) = 0;
    virtual void stop() = 0;
};
