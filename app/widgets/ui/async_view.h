#pragma once
// Shows one of three states of a query: a centred busy indicator while it first loads, the
// content once there is data, or the error text (centred, danger by default) with "重试".
// A reload with data already shown keeps the data on screen (call showData again).
#include "app_export.h"
#include "core/app_error.h"
#include "theme/app_palette.h"
#include "state/query_state.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;
class BusyIndicator;

class APP_EXPORT AsyncView : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Data, Error };

    explicit AsyncView(QWidget* content = nullptr, QWidget* parent = nullptr);

    // Takes ownership; replaces (and deletes) the previous content.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    void showLoading();
    void showData();
    // The text as given ("加载失败", or "加载失败: " and the message the page composed).
    void showError(const QString& text = QStringLiteral("加载失败"), bool withRetry = true,
                   ColorRole color = ColorRole::Danger);

    // Follows a query: first load → busy; error → `errorPrefix` and the message; value →
    // `renderData(value)` fills the content, then it is shown. While a query reloads, the
    // old value (or error) stays on screen.
    template<class T, class Render>
    void render(const QueryState<T>& query, Render&& renderData,
                const QString& errorPrefix = QStringLiteral("加载失败: "))
    {
        if (query.isLoading()) {
            showLoading();
        } else if (query.hasError()) {
            showError(prefixedFailure(errorPrefix, query.errorMessage()));
        } else {
            renderData(query.value());
            showData();
        }
    }
    State state() const { return m_state; }
    QString errorText() const;
    QPushButton* retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QStackedLayout* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_errorLabel;
    QPushButton* m_retry;
    QWidget* m_content = nullptr;
    QWidget* m_placeholder;
    State m_state = State::Loading;
};
