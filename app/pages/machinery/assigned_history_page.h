#pragma once
// "/machinery/assigned-history": every dispatched application as a card, loaded once when the
// page opens (no filters, no refresh); a card opens the application's detail.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"
#include "pages/machinery/application_list_view.h"

#include <QCoro/QCoroTask>

class AsyncView;
class QLabel;

// One labelled line of a card; `accent` draws the value in the accent colour.
struct AssignedHistoryLine {
    QString label;
    QString value;
    bool accent = false;
    bool operator==(const AssignedHistoryLine&) const = default;
};
// The lines under a card's number, in order: the assigned vehicle and driver only with a plate.
APP_EXPORT QList<AssignedHistoryLine> assignedHistoryLines(const MachineryApplication& a);

class APP_EXPORT AssignedHistoryModel : public ApplicationListModel {
    Q_OBJECT
public:
    using ApplicationListModel::ApplicationListModel;

protected:
    // The number, the status and the lines.
    QString accessibleText(const MachineryApplication& a) const override;
};

class APP_EXPORT AssignedHistoryView : public ApplicationListView {
    Q_OBJECT
public:
    explicit AssignedHistoryView(QWidget* parent = nullptr);
    AssignedHistoryModel* rowModel() const { return static_cast<AssignedHistoryModel*>(applicationModel()); }

protected:
    void resizeEvent(QResizeEvent* e) override;
};

class APP_EXPORT AssignedHistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit AssignedHistoryPage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* body() const { return m_view; }
    AssignedHistoryView* cardList() const { return m_list; }
    QLabel* emptyLabel() const { return m_listArea->emptyLabel(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> load();

    PageContext m_ctx;
    AsyncView* m_view;
    ApplicationListArea* m_listArea;
    AssignedHistoryView* m_list;
};
