#pragma once
// What the work queues share: an app bar with refresh (button and F5), then, by the state of
// the queue's query, a busy indicator on the first load, "加载失败" with "重试", the queue's
// empty view, or a scrolling column of cards. A reload keeps the cards on screen until the new
// answer arrives; a retry after a failure shows progress at once.
#include "app_export.h"
#include "navigation/router.h"
#include "state/store.h"
#include "widgets/list_query_view.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class AppBar;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RefreshButton;

class APP_EXPORT QueuePage : public QWidget {
    Q_OBJECT
public:
    AppBar* appBar() const { return m_bar; }
    RefreshButton* refreshButton() const { return m_refresh; }
    AsyncView* view() const { return m_view; }
    QWidget* emptyView() const { return m_empty; }
    QScrollArea* listArea() const { return m_scroll; }
    // The cards on screen, top to bottom.
    QList<QWidget*> cards() const;
    // Whether `card` is still one of them: a new answer (a realtime refresh, F5) replaces
    // every card, so an action's answer must not speak for a card that has gone.
    bool isShown(const QWidget* card) const;

    // Fetches the queue again (the refresh control, F5, "重试").
    void refresh();

protected:
    QueuePage(const PageContext& ctx, const QString& title, QWidget* emptyView, QWidget* parent);

    // Shows the query's list, one card per item, made by `makeCard`. Cards are made anew only
    // for another answer, not when a reload starts. A failure reads "加载失败" unless
    // `failureText` makes its own text of the message.
    template<class T>
    void follow(const QueryDef<QList<T>>& def, std::function<QWidget*(const T&)> makeCard,
                std::function<QString(const QString& message)> failureText = {});

    void paintEvent(QPaintEvent*) override;

    PageContext m_ctx;

private:
    void showCards(const QList<QWidget*>& cards);

    AppBar* m_bar;
    RefreshButton* m_refresh;
    AsyncView* m_view;
    QStackedWidget* m_content;
    QWidget* m_empty;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    std::function<void()> m_invalidate;
    std::function<void()> m_render;
};

template<class T>
void QueuePage::follow(const QueryDef<QList<T>>& def, std::function<QWidget*(const T&)> makeCard,
                       std::function<QString(const QString& message)> failureText)
{
    const QueryDef<QList<T>>* query = &def; // definitions are global constants
    m_invalidate = [this, query] { m_ctx.store->invalidate(*query); };
    if (!failureText)
        failureText = [](const QString&) { return QStringLiteral("加载失败"); };
    auto view = std::make_shared<ListQueryView<T>>(
        m_view, std::move(failureText),
        [this, makeCard = std::move(makeCard)](const QList<T>& items) {
            QList<QWidget*> cards;
            for (const T& item : items)
                cards << makeCard(item);
            showCards(cards);
        });
    m_render = [this, query, view] { view->render(m_ctx.store->read(*query)); };
    m_ctx.store->watch(def, this, m_render);
    m_render();
}
