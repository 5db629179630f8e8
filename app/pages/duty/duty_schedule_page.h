#pragma once
// "/duty/schedule": a dispatcher names another driver for one day in place of the rotation's
// person (leave, swaps). Choosing a driver with a date chosen saves the swap at once.
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>
#include <optional>

class AsyncView;
class DateFilterButton;
class QComboBox;
class Store;

class APP_EXPORT DutySchedulePage : public QWidget {
    Q_OBJECT
public:
    explicit DutySchedulePage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* bodyView() const { return m_view; }
    DateFilterButton* dateField() const { return m_dateField; }
    QComboBox* driverChoice() const { return m_driver; }
    const std::optional<QDate>& date() const { return m_date; }

    // The user's actions, as the controls start them; each completes when its work is over.
    QCoro::Task<void> pickDate();
    QCoro::Task<void> chooseDriver(qint64 userId);

private:
    void render();

    PageContext m_ctx;
    Store& m_store;
    std::optional<QDate> m_date;
    AsyncView* m_view;
    DateFilterButton* m_dateField;
    QComboBox* m_driver;
};
