#pragma once
// "/inspection/today-summary": how far today's vehicle checks have got. It only follows the
// cached summary, which the realtime inspection event and sign-in changes reload.
#include "app_export.h"
#include "navigation/router.h"
#include "models/inspection.h"

#include <QWidget>
#include <optional>

class AsyncView;
class QVBoxLayout;

class APP_EXPORT TodaySummaryPage : public QWidget {
    Q_OBJECT
public:
    explicit TodaySummaryPage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* summaryArea() const { return m_view; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showSummary(const TodaySummary& summary);

    PageContext m_ctx;
    AsyncView* m_view;
    QVBoxLayout* m_column;
    std::optional<TodaySummary> m_shown;
};
