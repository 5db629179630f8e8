#include "widgets/silent_auto_refresh.h"

#include "core/spawn.h"
#include "widgets/ui/interface_timer.h"

#include <QVBoxLayout>

SilentAutoRefresh::SilentAutoRefresh(QWidget* child, std::chrono::milliseconds interval,
                                     Store& store, Refresh refresh, QWidget* parent)
    : QWidget(parent), m_child(child), m_interval(interval), m_store(store), m_refresh(std::move(refresh))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

bool SilentAutoRefresh::isRunning() const
{
    return m_timer && m_timer->isActive();
}

void SilentAutoRefresh::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_timer)
        return;
    // A child timer: it stops when the wrapper is destroyed with its page. What it shows is
    // looked at only in the active window: behind another program it asks for nothing.
    m_timer = new InterfaceTimer(this, int(std::max<std::chrono::milliseconds>(m_interval, std::chrono::milliseconds(1)).count()));
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &InterfaceTimer::timeout, this, [this] {
        // A page covered by another one does not refresh until it is shown again.
        if (!isVisible() || !m_refresh)
            return;
        try {
            m_refresh(m_store);
        } catch (...) {
            reportUncaught(std::current_exception());
        }
    });
    m_timer->start();
}

#include "moc_silent_auto_refresh.cpp"
