#pragma once
// Reading texts aloud through QtTextToSpeech (SAPI / WinRT on Windows, speech-dispatcher or
// flite on Linux), whichever engine the system offers.
#include "platform/text_to_speech.h"

#include <memory>

class QTextToSpeech;

class QtTextToSpeech : public TextToSpeech {
public:
    QtTextToSpeech();
    ~QtTextToSpeech() override;

    bool available() const override;
    QCoro::Task<bool> speak(QString text, QString locale, double rate, std::function<void()> onFinished) override;
    void stop() override;

    // The engine's rate (-1…1) for a rate on the interface's scale (0…1, 0.5 normal).
    static double engineRate(double rate);

private:
    QTextToSpeech* engine() const;
    // Made on first use: loading an engine may talk to a system service.
    mutable std::unique_ptr<QTextToSpeech> m_engine;
    mutable bool m_tried = false;
    // The notice of the text being spoken now; dropped when it is cut short.
    std::shared_ptr<std::function<void()>> m_onFinished;
};
