#pragma once
// "领用历史": the store's requisitions of a date range (the server's recent window without
// one). Approvers issue or reject pending requests and export the store's spreadsheets; a
// driver sees the list only.
#include "app_export.h"
#include "navigation/router.h"
#include "models/part.h"
#include "providers/inspection_provider.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QListView>
#include <QWidget>
#include <optional>

class AsyncView;
class IconButton;
class QLabel;
class QPushButton;
class QToolButton;
class RefreshButton;
class RequisitionListModel;

// The cards of the history, painted by the view; the two buttons of the pending cards in
// sight are real buttons laid over them, which reach screen readers and the keyboard as the
// cards' buttons (RowButtons).
class APP_EXPORT RequisitionCardView : public QListView {
    Q_OBJECT
public:
    explicit RequisitionCardView(QWidget* parent = nullptr);

    RequisitionListModel* cardModel() const { return m_model; }
    void setRequisitions(const QList<PartRequisition>& requisitions, bool canAct);
    bool canAct() const { return m_canAct; }
    // Whether the card of `row` carries the two buttons.
    bool offersActions(int row) const;
    // The buttons over the card of `row`, null while it is out of sight or has none.
    QPushButton* issueButton(int row) const;
    QPushButton* rejectButton(int row) const;

Q_SIGNALS:
    void issueRequested(qint64 id);
    void rejectRequested(qint64 id);

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeButtons();
    QPushButton* takeButton(bool issue, int& used);

    RequisitionListModel* m_model;
    bool m_canAct = false;
    QList<QPushButton*> m_issuePool;
    QList<QPushButton*> m_rejectPool;
};

class APP_EXPORT PartsManagementPage : public QWidget {
    Q_OBJECT
public:
    explicit PartsManagementPage(const PageContext& ctx, QWidget* parent = nullptr);

    // None without dates; otherwise both dates as they stand and no user.
    std::optional<RequisitionParams> currentKey() const;
    std::optional<QString> startDate() const { return m_from; }
    std::optional<QString> endDate() const { return m_to; }

    QPushButton* startButton() const { return m_startButton; }
    QPushButton* endButton() const { return m_endButton; }
    QToolButton* clearButton() const { return m_clear; }
    QLabel* hint() const { return m_hint; }
    AsyncView* listArea() const { return m_view; }
    RequisitionCardView* cards() const { return m_cards; }
    RefreshButton* refreshButton() const { return m_refresh; }
    IconButton* historyExport() const { return m_historyExport; }
    IconButton* restockExport() const { return m_restockExport; }
    IconButton* inventoryExport() const { return m_inventoryExport; }

    // What the buttons start; each completes when its work is over.
    QCoro::Task<void> pickDate(bool start);
    QCoro::Task<void> settle(qint64 id, bool issue);
    enum class Export { History, Restock, Inventory };
    QCoro::Task<void> exportSheet(Export which);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void watchKey();
    void renderAccess();
    void renderFilter();
    void renderList();
    void snack(const QString& text);

    PageContext m_ctx;
    std::optional<QString> m_from;
    std::optional<QString> m_to;
    std::optional<std::optional<RequisitionParams>> m_watched;
    bool m_canAct = false;

    RefreshButton* m_refresh;
    IconButton* m_historyExport;
    IconButton* m_restockExport;
    IconButton* m_inventoryExport;
    QPushButton* m_startButton;
    QPushButton* m_endButton;
    QToolButton* m_clear;
    QLabel* m_hint;
    AsyncView* m_view;
    QWidget* m_listPage;
    QLabel* m_empty;
    RequisitionCardView* m_cards;
};
