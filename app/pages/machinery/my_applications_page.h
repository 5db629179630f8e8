#pragma once
// "/machinery/my-applications": the signed-in user's own machinery applications, newest as the
// server orders them, with cancel for a pending one and early end for an active one.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RefreshButton;

class APP_EXPORT MyApplicationsPage : public QWidget {
    Q_OBJECT
public:
    explicit MyApplicationsPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    QToolButton* costButton() const { return m_cost; }
    RefreshButton* refreshButton() const { return m_refresh; }
    AsyncView* listArea() const { return m_view; }
    // Fetches the list again (the refresh button and F5; only over a non-empty list).
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showApplications(const QList<MachineryApplication>& applications);
    QCoro::Task<void> cancelFlow(MachineryApplication application);
    QCoro::Task<void> earlyEndFlow(MachineryApplication application);

    PageContext m_ctx;
    AppBar* m_bar;
    QToolButton* m_cost;
    RefreshButton* m_refresh;
    AsyncView* m_view;
    QLabel* m_empty;
    QScrollArea* m_scroll;
    QVBoxLayout* m_cards;
    std::optional<QList<MachineryApplication>> m_shown;
};
