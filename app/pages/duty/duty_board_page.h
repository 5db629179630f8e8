#pragma once
// "/duty/board": who has reported on one date, stepping a day at a time back from today (never
// past today). Every signed-in user may look.
#include "app_export.h"
#include "theme/app_palette.h"
#include "navigation/router.h"
#include "models/duty.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class AsyncView;
class DayWatch;
class DutyDateBar;
class QVBoxLayout;
class Store;

class APP_EXPORT DutyBoardPage : public QWidget {
    Q_OBJECT
public:
    explicit DutyBoardPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The date `days` days from `date` ("yyyy-MM-dd", read as local midnight); none when a step
    // forward would land after `now`.
    static std::optional<QString> stepped(const QString& date, int days, const QDateTime& now);
    // The text and colour of a reported status: "值班中" gold, "已到家" success, "已回宿舍" info,
    // "加班中" warning, anything else "" in text2.
    static std::pair<QString, ColorRole> statusLook(const QString& status);

    const QString& date() const { return m_date; }
    DayWatch* dayWatch() const { return m_dayWatch; }
    void step(int days);

    AsyncView* bodyView() const { return m_view; }
    DutyDateBar* dateBar() const { return m_bar; }
    // The rows in order, each named "<name> <state>".
    QList<QWidget*> rows() const { return m_rows; }

private:
    void watchDate();
    void render();

    Store& m_store;
    QString m_date;
    DayWatch* m_dayWatch;
    DutyDateBar* m_bar;
    AsyncView* m_view;
    QWidget* m_list;
    QVBoxLayout* m_column;
    QList<QWidget*> m_rows;
};
