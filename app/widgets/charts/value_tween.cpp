/*
 * Blends a set of numbers from a start to a target by one shared progress and emits changed() at
 * each step, so that a listener can read current() again.
 */
#include "widgets/charts/value_tween.h"

#include <QEasingCurve>
#include <QVariantAnimation>

ValueTween::ValueTween(int durationMs, QObject* parent)
    : QObject(parent), m_duration(durationMs), m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        Q_EMIT changed();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        Q_EMIT changed();
    });
}

void ValueTween::setDuration(int ms)
{
    m_duration = ms;
}

QList<QList<double>> ValueTween::current() const
{
    QList<QList<double>> out = m_to;
    for (qsizetype s = 0; s < out.size(); ++s)
        for (qsizetype i = 0; i < out[s].size(); ++i) {
            const double from = s < m_from.size() && i < m_from[s].size() ? m_from[s][i] : 0.0;
            out[s][i] = from + (out[s][i] - from) * m_progress;
        }
    return out;
}

bool ValueTween::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ValueTween::setTargets(const QList<QList<double>>& targets)
{
    // Read before m_to and m_progress change, since current() depends on both: halfway from 0 to
    // 10 it gives 5, and the next move starts there.
    m_from = current();
    m_to = targets;
    m_animation->stop();
    // Equal numbers or a duration of 0 skip the animation; changed() is still emitted below.
    if (m_duration > 0 && m_from != m_to) {
        m_progress = 0;
        m_animation->setDuration(m_duration);
        m_animation->start();
    } else {
        m_progress = 1;
    }
    Q_EMIT changed();
}

#include "moc_value_tween.cpp"
