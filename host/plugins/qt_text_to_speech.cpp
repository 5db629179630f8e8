#include "host/plugins/qt_text_to_speech.h"

#include "host/plugins/completion.h"

#include <QDebug>
#include <QPointer>
#include <QTextToSpeech>
#include <QTimer>

namespace {
// How long speaking may take to start before the call counts as failed.
constexpr int kStartTimeoutMs = 3000;
} // namespace

QtTextToSpeech::QtTextToSpeech() = default;
QtTextToSpeech::~QtTextToSpeech() = default;

QTextToSpeech* QtTextToSpeech::engine() const
{
    if (!m_tried) {
        m_tried = true;
        if (!QTextToSpeech::availableEngines().isEmpty())
            m_engine = std::make_unique<QTextToSpeech>();
    }
    if (m_engine && m_engine->state() == QTextToSpeech::Error)
        return nullptr;
    return m_engine.get();
}

bool QtTextToSpeech::available() const
{
    return engine() != nullptr;
}

QCoro::Task<bool> QtTextToSpeech::speak(QString text, QString locale)
{
    QPointer<QTextToSpeech> tts = engine();
    if (!tts || text.trimmed().isEmpty())
        co_return false;
    const QLocale wanted(locale.replace(QLatin1Char('-'), QLatin1Char('_')));
    if (tts->availableLocales().contains(wanted))
        tts->setLocale(wanted);

    Completion started;
    bool speaking = false;
    QObject::connect(tts, &QTextToSpeech::stateChanged, &started, [&](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking)
            speaking = true;
        if (state != QTextToSpeech::Paused)
            started.finish();
    });
    QObject::connect(tts, &QObject::destroyed, &started, &Completion::finish);
    QTimer::singleShot(kStartTimeoutMs, &started, &Completion::finish);
    tts->say(text);
    if (tts->state() == QTextToSpeech::Speaking)
        speaking = true;
    else
        co_await started.wait();
    if (!speaking && tts && tts->state() == QTextToSpeech::Error)
        qWarning().noquote() << "[TextToSpeech] could not speak:" << tts->errorString();
    co_return speaking;
}

void QtTextToSpeech::stop()
{
    if (m_engine)
        m_engine->stop();
}
