#pragma once
// The facilities a desktop either does not need or does not have: runtime permissions (nothing
// to ask), a share sheet and speech recognition (none). Each answers "no" at once, so callers
// take their desktop path (hide voice input, show the saved file instead of sharing it).
#include "platform/permissions.h"
#include "platform/share_sheet.h"
#include "platform/speech_recognition.h"

class DesktopPermissions : public Permissions {
public:
    QCoro::Task<bool> openAppSettings() override;
    bool hasAppSettings() const override { return false; }
};

class NoShareSheet : public ShareSheet {
public:
    QCoro::Task<bool> shareFiles(QStringList paths, QString text) override;
};

class NoSpeechRecognition : public SpeechRecognition {
public:
    QCoro::Task<bool> initialize(std::function<void(QString)> onError, std::function<void(Status)> onStatus) override;
    bool isListening() const override { return false; }
    QCoro::Task<bool> listen(ListenOptions options, std::function<void(QString, bool)> onResult) override;
    void stop() override {}
    QCoro::Task<void> cancel() override;
};
