#pragma once
// "/admin/quiz": today's quiz and the leaderboard as two tabs under "每日一测", the page the
// home drawer and the driver's dashboard open for every role. "查看排行榜" in the review turns
// to the second tab.
#include "app_export.h"
#include "navigation/router.h"

#include <QWidget>

class QStackedLayout;
class QTabBar;
class QuizDailyView;
class QuizLeaderboardView;

class APP_EXPORT QuizPage : public QWidget {
    Q_OBJECT
public:
    explicit QuizPage(const PageContext& ctx, QWidget* parent = nullptr);

    QTabBar* tabs() const { return m_tabs; }
    QuizDailyView* dailyView() const { return m_daily; }
    QuizLeaderboardView* leaderboardView() const { return m_board; }

private:
    QTabBar* m_tabs;
    QStackedLayout* m_pages;
    QuizDailyView* m_daily;
    QuizLeaderboardView* m_board;
};
