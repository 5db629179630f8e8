#pragma once
// "/duty/report": the evening status report. The user picks a status (and, working overtime,
// when it ends); submitting takes a position fix, asks overtime workers where they are, and
// posts the report for today. Without a fix the report still goes out, with null coordinates.
#include "app_export.h"
#include "navigation/router.h"
#include "platform/geolocation.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QWidget>
#include <optional>

class AsyncView;
class FilledActionButton;
class QComboBox;
class QLabel;
class QPushButton;
class Store;

class APP_EXPORT DutyReportPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFixTimeoutMs = 8000;

    explicit DutyReportPage(const PageContext& ctx, QWidget* parent = nullptr);

    // Where the time picker opens at `now`: the next full hour, at most 23:00.
    static QTime pickerStart(const QDateTime& now);
    // "yyyy-MM-dd HH:mm" of the chosen end: today's date, or tomorrow's when the time lies
    // before the start of `now`'s hour (a shift that runs past midnight).
    static QString expectedEndText(const QDateTime& now, QTime chosen);
    // A fix from `geolocation` within `timeoutMs`; none after printing why not.
    static QCoro::Task<std::optional<Geolocation::Position>> takeFix(Geolocation* geolocation, int timeoutMs);

    AsyncView* bodyView() const { return m_view; }
    QComboBox* statusBox() const { return m_statusBox; }
    QPushButton* endTimeBox() const { return m_endTime; }
    FilledActionButton* submitButton() const { return m_submit; }
    QLabel* hintLabel() const { return m_hint; }
    QPushButton* boardButton() const { return m_board; }
    const QString& status() const { return m_status; }
    const std::optional<QTime>& endTime() const { return m_chosenEnd; }
    bool isBusy() const { return m_busy; }
    void setFixTimeoutMs(int ms) { m_fixTimeoutMs = ms; }

    void setStatus(const QString& code);
    // The user's actions, as the controls start them; each completes when its work is over.
    QCoro::Task<void> pickEndTime();
    QCoro::Task<void> submit();

private:
    void renderForm();
    // Offers `unsent` (the description of a report that did not go out) again.
    QCoro::Task<QString> askLocationDescription(QString unsent);

    PageContext m_ctx;
    Store& m_store;
    QString m_status = QStringLiteral("working");
    std::optional<QTime> m_chosenEnd;
    bool m_busy = false;
    QString m_unsentDescription; // typed for a report whose post failed
    int m_fixTimeoutMs = kFixTimeoutMs;

    AsyncView* m_view;
    QPushButton* m_board;
    QComboBox* m_statusBox;
    QPushButton* m_endTime;
    FilledActionButton* m_submit;
    QLabel* m_hint;
};
