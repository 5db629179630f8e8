#pragma once
// The one confirmation before a machinery use is ended early. Ending before the planned start
// settles zero hours and zero cost, so the dialog warns with the minutes still left.
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <optional>

class NoticeBox;

// The planned start as the dialog reads it: the trimmed text as an ISO date-time (a blank or
// "T" between date and time, local time), else its first 10 characters as a date at local
// midnight; nothing for an empty text or a bare time of day.
APP_EXPORT std::optional<QDateTime> earlyEndPlannedStart(const QString& scheduledStart);

class APP_EXPORT EarlyEndConfirmDialog : public ModalDialog {
    Q_OBJECT
public:
    // `now` decides whether the use has started; the texts are shown as given.
    EarlyEndConfirmDialog(const QString& applicationNo, const QString& scheduledStart, const QString& vehicle,
                          const QDateTime& now, QWidget* parent = nullptr);

    // Whole minutes until the planned start (cut toward zero); nothing once it has begun or
    // when the start cannot be read.
    std::optional<qint64> minutesLeft() const { return m_minutesLeft; }
    // The warning shown only before the planned start.
    NoticeBox* notStartedBox() const { return m_box; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    std::optional<qint64> m_minutesLeft;
    NoticeBox* m_box = nullptr;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

// Shows the dialog over `page`; true only when "确认结束" was pressed ("取消", Esc and a click
// beside the dialog give false).
APP_EXPORT QCoro::Task<bool> confirmEarlyEnd(QWidget* page, QString applicationNo, QString scheduledStart,
                                             QString vehicle);
