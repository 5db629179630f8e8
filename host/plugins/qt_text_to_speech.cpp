/*
 * Speaks texts through one Qt speech engine and reports whether speaking began and, later, when it
 * ended. speak() waits for the engine to change state or for the start limit, then hangs a watcher
 * on the engine for the end notice. m_onFinished keeps that notice alive while the watcher holds
 * it only weakly, so resetting the member is enough to silence it.
 */
#include "host/plugins/qt_text_to_speech.h"

#include "host/plugins/completion.h"

#include <QDebug>
#include <QPointer>
#include <QTextToSpeech>
#include <QTimer>
#include <algorithm>

namespace {
// How long speaking may take to start before the call counts as failed.
constexpr int kStartTimeoutMs = 3000;
} // namespace

QtTextToSpeech::QtTextToSpeech() = default;
QtTextToSpeech::~QtTextToSpeech() = default;

QTextToSpeech* QtTextToSpeech::engine() const
{
    if (!m_tried) {
        // Set first, so a system without engines is asked only once.
        m_tried = true;
        if (!QTextToSpeech::availableEngines().isEmpty())
            m_engine = std::make_unique<QTextToSpeech>();
    }
    // Checked on each call: an engine in the error state counts as absent until it leaves that
    // state.
    if (m_engine && m_engine->state() == QTextToSpeech::Error)
        return nullptr;
    return m_engine.get();
}

bool QtTextToSpeech::available() const
{
    return engine() != nullptr;
}

double QtTextToSpeech::engineRate(double rate)
{
    // 0 gives -1, 0.5 gives 0 and 1 gives 1; 1.5 would give 2 and is held at 1.
    return std::clamp(rate * 2 - 1, -1.0, 1.0);
}

QCoro::Task<bool> QtTextToSpeech::speak(QString text, QString locale, double rate, std::function<void()> onFinished)
{
    QPointer<QTextToSpeech> tts = engine();
    // Refused before anything is reset, so an earlier reading keeps its notice.
    if (!tts || text.trimmed().isEmpty())
        co_return false;
    // Whatever was being read is cut short: its notice never comes.
    m_onFinished.reset();
    // "zh-CN" becomes "zh_CN". A locale the engine lacks leaves its current one in place.
    const QLocale wanted(locale.replace(QLatin1Char('-'), QLatin1Char('_')));
    if (tts->availableLocales().contains(wanted))
        tts->setLocale(wanted);
    tts->setRate(engineRate(rate));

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
    // The engine may already have changed state inside say(); then there is nothing to wait for.
    if (tts->state() == QTextToSpeech::Speaking)
        speaking = true;
    else
        co_await started.wait();
    if (!speaking) {
        if (tts && tts->state() == QTextToSpeech::Error)
            qWarning().noquote() << "[TextToSpeech] could not speak:" << tts->errorString();
        co_return false;
    }
    if (tts && onFinished) {
        // The engine is ready again once the text is spoken; a stop() or a later speak() drops
        // this notice first.
        auto notice = std::make_shared<std::function<void()>>(std::move(onFinished));
        m_onFinished = notice;
        std::weak_ptr<std::function<void()>> weak = notice;
        auto* watcher = new QObject(tts);
        QObject::connect(tts, &QTextToSpeech::stateChanged, watcher, [watcher, weak](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused)
                return;
            watcher->deleteLater();
            if (const auto notice = weak.lock(); notice && state == QTextToSpeech::Ready) {
                // Emptied before it runs, so a further state change, even one caused by the
                // callback, cannot run it twice.
                const std::function<void()> run = std::exchange(*notice, {});
                if (run)
                    run();
            }
        });
    }
    co_return true;
}

void QtTextToSpeech::stop()
{
    // Must come before the engine stops, or its return to Ready would count as a finished text.
    m_onFinished.reset();
    if (m_engine)
        m_engine->stop();
}
