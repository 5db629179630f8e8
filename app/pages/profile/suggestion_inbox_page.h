#pragma once
// "/suggestions": the suggestions users sent, for leaders and administrators, in the server's
// order. It loads when it opens and again on F5 or the refresh button; a failed load keeps the
// list shown before and says why in a snack bar.
#include "app_export.h"
#include "navigation/router.h"
#include "models/suggestion.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class AppBar;
class BusyIndicator;
class EmptyState;
class QScrollArea;
class QVBoxLayout;
class RefreshButton;

class APP_EXPORT SuggestionInboxPage : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionInboxPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    RefreshButton* refreshButton() const { return m_refresh; }
    bool isLoading() const { return m_loading; }
    const QList<Suggestion>& suggestions() const { return m_items; }
    // Runs the load again, as a pull would.
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<> load();
    void showState();
    void showList();

    PageContext m_ctx;
    AppBar* m_bar;
    RefreshButton* m_refresh;
    BusyIndicator* m_busy;
    EmptyState* m_empty;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QWidget* m_list = nullptr;
    QList<Suggestion> m_items;
    bool m_loading = true;
    quint64 m_generation = 0;
};
