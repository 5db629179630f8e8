#pragma once
// Moves a chart's numbers linearly from where they stand to new targets over a settable
// duration (0: at once). A value without a counterpart starts from 0.
#include "app_export.h"

#include <QList>
#include <QObject>

class QVariantAnimation;

class APP_EXPORT ValueTween : public QObject {
    Q_OBJECT
public:
    explicit ValueTween(int durationMs, QObject* parent = nullptr);

    void setDuration(int ms);
    int duration() const { return m_duration; }
    // Starts moving from the values shown now (mid-move included).
    void setTargets(const QList<QList<double>>& targets);
    const QList<QList<double>>& targets() const { return m_to; }
    // The values as shown now.
    QList<QList<double>> current() const;
    bool isRunning() const;
    QVariantAnimation* animation() const { return m_animation; }

Q_SIGNALS:
    void changed();

private:
    QList<QList<double>> m_from;
    QList<QList<double>> m_to;
    double m_progress = 1;
    int m_duration;
    QVariantAnimation* m_animation;
};
