#pragma once
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

// The process-wide speech recogniser: one listening at a time.
class APP_EXPORT SpeechRecognition {
public:
    enum class Status { Listening, NotListening, Done };
    enum class Mode { Dictation, Search, Confirmation };

    // How one listening runs.
    struct ListenOptions {
        // Not an aggregate: handed to coroutines.
        explicit ListenOptions(QString locale) : locale(std::move(locale)) {}
        QString locale;              // "zh_CN"
        bool partialResults = true;  // the words so far while the user still speaks
        bool autoPunctuation = true;
        Mode mode = Mode::Confirmation;
        bool onDeviceOnly = false;
        int listenForMs = 0;         // 0: no limit
        int pauseForMs = 0;          // 0: no limit
        bool cancelOnError = false;  // an error ends the listening
    };

    virtual ~SpeechRecognition();
    // False where no recogniser exists (callers then hide voice input). The errors and status
    // changes of every later listening go to the two handlers.
    virtual QCoro::Task<bool> initialize(std::function<void(QString)> onError,
                                         std::function<void(Status)> onStatus) = 0;
    virtual bool isListening() const = 0;
    // Starts listening; partial and final results go to onResult(words, isFinal). False (or a
    // failure) when it could not start.
    virtual QCoro::Task<bool> listen(ListenOptions options, std::function<void(QString, bool)> onResult) = 0;
    // Ends the listening; a final result for what was heard may still follow.
    virtual void stop() = 0;
    // Ends the listening without a result.
    virtual QCoro::Task<void> cancel() = 0;
};
