#pragma once
// A one-shot "it is over" that several signals may trigger, awaited from a coroutine. Safe when
// triggered before it is awaited, and when triggered more than once.
#include <QCoro/QCoroTask>
#include <QObject>

class Completion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void finish();
    bool isFinished() const { return m_finished; }
    // Ends when finish() has been called; the caller keeps this object alive until then.
    QCoro::Task<> wait();

Q_SIGNALS:
    void finished();

private:
    bool m_finished = false;
};
