#pragma once
// "/inspection/my-records" (我的点检记录): the signed-in driver's own inspection records, one
// card per vehicle-day with the morning check at a glance. Opens on every month; the calendar
// action narrows it to one month.
#include "app_export.h"
#include "navigation/router.h"
#include "models/inspection.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class AsyncView;
class IconButton;
class RecordListArea;
class Store;

// The cards' own reading of a coded answer: a code outside the table unchanged, none as "-".
APP_EXPORT QString myRecordOptionLabel(const std::optional<QString>& code);
// Shown values that call for attention ("异常", "有损坏", "磨损", "需清洁", "缺失").
APP_EXPORT bool isMarkedRecordValue(const QString& shown);

class APP_EXPORT MyRecordsPage : public QWidget {
    Q_OBJECT
public:
    explicit MyRecordsPage(const PageContext& ctx, QWidget* parent = nullptr);

    // "yyyy-MM", or none for every month.
    const std::optional<QString>& month() const { return m_month; }
    IconButton* monthButton() const { return m_monthButton; }
    AsyncView* listArea() const { return m_view; }
    // Asks for a month as the calendar action does; cancelling keeps the month.
    QCoro::Task<void> chooseMonth();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void watchMonth(std::optional<QString> month);
    void render();
    void showRecords(const QList<InspectionRecord>& records);

    Store& m_store;
    std::optional<QString> m_month;
    IconButton* m_monthButton;
    RecordListArea* m_area;
    AsyncView* m_view;
    std::optional<QList<InspectionRecord>> m_shown;
};
