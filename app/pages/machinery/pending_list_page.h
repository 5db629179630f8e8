#pragma once
// "/machinery/pending": the dispatcher's queue of applications waiting for a vehicle and a
// driver. Free vehicles and drivers as the server counts them, a use-date and a vehicle-type
// filter, one painted card per application with its "指派" button, and the daily work plans of
// the two heavy-machinery crews as spreadsheets.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QListView>
#include <optional>

class AsyncView;
class ChipRow;
class QLabel;
class QPushButton;
class QStackedLayout;
class RefreshButton;
class SilentAutoRefresh;

class APP_EXPORT PendingCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setApplications(const QList<MachineryApplication>& applications);
    const MachineryApplication& application(int row) const { return m_applications[row]; }
    const QList<MachineryApplication>& applications() const { return m_applications; }

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the number; accessible text: what the card shows, line by line.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<MachineryApplication> m_applications;
};

// The cards. The card itself takes no click; its "指派" button (and Enter or Space on the
// current card) asks for the assignment. Screen readers see each card with its button by name
// (RowButtons).
class APP_EXPORT PendingCardView : public QListView {
    Q_OBJECT
public:
    explicit PendingCardView(QWidget* parent = nullptr);

    PendingCardModel* cardModel() const { return m_model; }
    // Where the "指派" button of a row sits, in the viewport's coordinates.
    QRect assignButtonRect(int row) const;
    void triggerAssign(int row);

Q_SIGNALS:
    void assignRequested(const MachineryApplication& application);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    PendingCardModel* m_model;
    int m_pressedRow = -1;
};

class APP_EXPORT PendingListPage : public QWidget {
    Q_OBJECT
public:
    explicit PendingListPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The day texts the date chips stand for, from Clock::now(): now, +24 h, +48 h.
    static QStringList dayTexts();
    // "<M>月<D>日重机一班机械工作安排.xlsx" for crew "1", "…重机二班…" for "2", from today.
    static QString dailyFileName(const QString& workClass);
    // The server's list after both filters, in its order.
    static QList<MachineryApplication> filtered(const QList<MachineryApplication>& list,
                                                const std::optional<QString>& date, const QString& type);

    std::optional<QString> chosenDate() const { return m_date; }
    QString chosenType() const { return m_type; }
    RefreshButton* refreshButton() const { return m_refresh; }
    QPushButton* historyButton() const { return m_history; }
    QPushButton* crewButton(int crew) const { return crew == 1 ? m_crew1 : m_crew2; }
    AsyncView* body() const { return m_view; }
    ChipRow* dateChips() const { return m_dateChips; }
    QWidget* typeBar() const { return m_typeBar; }
    ChipRow* typeChips() const { return m_typeChips; }
    QLabel* countLabel() const { return m_count; }
    QLabel* emptyLabel() const { return m_empty; }
    PendingCardView* cardList() const { return m_list; }
    SilentAutoRefresh* autoRefresh() const { return m_autoRefresh; }
    QWidget* vehicleChip() const { return m_vehicles; }
    QWidget* driverChip() const { return m_drivers; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    void render();
    void renderDates();
    void renderTypes();
    void renderCards();
    void dateChipClicked(int index);
    void typeChipClicked(int index);
    QCoro::Task<void> pickDate();
    QCoro::Task<void> exportDaily(QString workClass);

    PageContext m_ctx;
    std::optional<QString> m_date;
    QString m_type;
    QStringList m_typeChoices;
    std::optional<MachineryPendingList> m_shown;
    RefreshButton* m_refresh;
    QPushButton* m_history;
    QPushButton* m_crew1;
    QPushButton* m_crew2;
    AsyncView* m_view;
    QWidget* m_vehicles;
    QWidget* m_drivers;
    ChipRow* m_dateChips;
    QLabel* m_count;
    QWidget* m_typeBar;
    ChipRow* m_typeChips;
    SilentAutoRefresh* m_autoRefresh;
    QStackedLayout* m_listStack;
    PendingCardView* m_list;
    QLabel* m_empty;
};
