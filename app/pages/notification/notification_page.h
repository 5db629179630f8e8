#pragma once
// The signed-in user's notifications in the server's order: marking read, deleting, marking
// all read, the refresh, and a tap that opens the record a notification is about. The page
// keeps no state: the list and the count live in their providers.
#include "app_export.h"
#include "navigation/router.h"
#include "models/notification.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class EmptyState;
class NotificationListView;
class QLabel;
class QPushButton;
class QStackedLayout;
class RefreshButton;
class Store;

class APP_EXPORT NotificationPage : public QWidget {
    Q_OBJECT
public:
    // From this width of the window on, tiles carry buttons instead of being swiped.
    static constexpr int kWideFrom = 600;

    explicit NotificationPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The route a tap opens for a notification: by its type, and only with an order id.
    static std::optional<QString> routeFor(const NotificationItem& item);

    NotificationListView* listView() const { return m_list; }
    QPushButton* readAllButton() const { return m_readAll; }
    RefreshButton* refreshButton() const { return m_refresh; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void render();
    void updateForm();
    void refresh();
    bool showsItems() const;

    // Each step after a call checks that the page is still there before it touches it; the
    // list is invalidated whatever the answer, the count is adjusted only on success.
    static QCoro::Task<bool> markReadSteps(QPointer<NotificationPage> self, Store* store, qint64 id);
    static QCoro::Task<bool> deleteSteps(QPointer<NotificationPage> self, Store* store, qint64 id);
    static QCoro::Task<> markAllReadSteps(QPointer<NotificationPage> self, Store* store);
    static QCoro::Task<> tapSteps(QPointer<NotificationPage> self, Store* store, NotificationItem item);
    static QCoro::Task<> confirmDeleteSteps(QPointer<NotificationPage> self, Store* store, NotificationItem item);

    PageContext m_ctx;
    QPushButton* m_readAll;
    RefreshButton* m_refresh;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_error;
    QLabel* m_errorText;
    EmptyState* m_empty;
    NotificationListView* m_list;
    std::optional<NotificationListResult> m_shown;
};
