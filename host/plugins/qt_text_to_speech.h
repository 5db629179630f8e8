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
    QCoro::Task<bool> speak(QString text, QString locale) override;
    void stop() override;

private:
    QTextToSpeech* engine() const;
    // Made on first use: loading an engine may talk to a system service.
    mutable std::unique_ptr<QTextToSpeech> m_engine;
    mutable bool m_tried = false;
};
