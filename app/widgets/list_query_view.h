#pragma once
// How a list page shows its list query in an AsyncView: progress on the first load and on a
// retry after a failure (not the old failure), the failure's text, or the items. A reload
// keeps the items on screen; they are handed on again only for another answer.
#include "state/query_state.h"
#include "widgets/ui/async_view.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

template<class T>
class ListQueryView {
public:
    ListQueryView(AsyncView* view, std::function<QString(const QString& message)> failureText,
                  std::function<void(const QList<T>&)> showItems, bool withRetry = true)
        : m_view(view), m_failureText(std::move(failureText)), m_showItems(std::move(showItems)),
          m_withRetry(withRetry)
    {
    }

    void render(const QueryState<QList<T>>& q)
    {
        if (q.isLoading() || (q.hasError() && q.isReloading())) {
            m_view->showLoading();
        } else if (q.hasError()) {
            m_view->showError(m_failureText(q.errorMessage()), m_withRetry);
        } else {
            const QList<T>& items = q.value();
            if (!m_shown || !items.isSharedWith(*m_shown) || items.size() != m_shown->size()) {
                m_shown = items;
                m_showItems(items);
            }
            m_view->showData();
        }
    }

private:
    AsyncView* m_view;
    std::function<QString(const QString& message)> m_failureText;
    std::function<void(const QList<T>&)> m_showItems;
    bool m_withRetry;
    std::optional<QList<T>> m_shown;
};
