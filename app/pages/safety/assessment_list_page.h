#pragma once
// "/safety/assessment/list": every notice the server lists for the user, filtered here by
// status with four chips (a switch fetches nothing), each notice a card that opens its detail;
// "+" opens the issue form.
#include "app_export.h"
#include "navigation/router.h"
#include "models/safety.h"
#include "widgets/ui/tap_card.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class AsyncView;
class ChipRow;
class EmptyState;
class FloatingAddButton;
class QStackedWidget;
class QVBoxLayout;
class RefreshButton;
template<class T>
class ListQueryView;

// One notice of the list; a tap (or Enter) opens it.
class APP_EXPORT AssessmentCard : public TapCard {
    Q_OBJECT
public:
    AssessmentCard(const Assessment& notice, std::function<void()> open, QWidget* parent = nullptr);
    const Assessment& notice() const { return m_notice; }

private:
    Assessment m_notice;
};

class APP_EXPORT AssessmentListPage : public QWidget {
    Q_OBJECT
public:
    explicit AssessmentListPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~AssessmentListPage() override;

    // The filter keys of the chips, in order: "all", "pending", "approved", "rejected".
    static const QStringList& filterKeys();
    const QString& filter() const { return m_filter; }
    // The notices the filter keeps, in the server's order.
    static QList<Assessment> filtered(const QList<Assessment>& notices, const QString& filter);

    ChipRow* chips() const { return m_chips; }
    AsyncView* view() const { return m_view; }
    EmptyState* emptyView() const { return m_empty; }
    RefreshButton* refreshButton() const { return m_refresh; }
    FloatingAddButton* addButton() const { return m_add; }
    // The cards on screen, top to bottom.
    QList<AssessmentCard*> cards() const;

    // Fetches the list again (the refresh button, F5, "重试").
    void refresh();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showNotices();

    PageContext m_ctx;
    QString m_filter = QStringLiteral("all");
    QList<Assessment> m_notices;
    std::unique_ptr<ListQueryView<Assessment>> m_listView;
    RefreshButton* m_refresh;
    ChipRow* m_chips;
    AsyncView* m_view;
    QStackedWidget* m_content;
    QWidget* m_scroll;
    QVBoxLayout* m_column;
    EmptyState* m_empty;
    FloatingAddButton* m_add;
};
