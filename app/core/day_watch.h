#pragma once
// Tells when the local date (by the program's clock) has moved on, so a page that shows or
// posts "today" follows the new day without being reopened.
#include "app_export.h"

#include <QDate>
#include <QObject>

class QTimer;

class APP_EXPORT DayWatch : public QObject {
    Q_OBJECT
public:
    explicit DayWatch(QObject* parent);

    // The date seen last, "yyyy-MM-dd".
    QString today() const;
    // Fires just after the next local midnight; tests start it at once after moving the clock.
    QTimer* timer() const { return m_timer; }

Q_SIGNALS:
    void dayChanged();

private:
    void arm();
    void check();

    QDate m_day;
    QTimer* m_timer;
};
