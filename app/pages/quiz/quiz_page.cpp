/*
 * Joins the daily quiz and the leaderboard under one tab bar. The tab bar leads: its
 * currentChanged signal sets the index of the page stack, and the daily view's callback also goes
 * through the tab bar, so tab and page turn together.
 */
#include "pages/quiz/quiz_page.h"

#include "pages/quiz/quiz_daily_page.h"
#include "pages/quiz/quiz_leaderboard_page.h"
#include "widgets/ui/app_bar.h"

#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>

QuizPage::QuizPage(const PageContext& ctx, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quizPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBar(QStringLiteral("每日一测"), ctx.router, this));

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("quizTabs"));
    m_tabs->setAccessibleName(QStringLiteral("每日一测"));
    m_tabs->addTab(QStringLiteral("今日答题"));
    m_tabs->addTab(QStringLiteral("排行榜"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    col->addWidget(m_tabs);

    m_pages = new QStackedLayout;
    col->addLayout(m_pages, 1);
    // The callback names the leaderboard by its tab index, 1. Tabs and pages are matched by
    // position alone, so both have to be added in the same order, and this number must follow if
    // that order changes.
    m_daily = new QuizDailyView(ctx, [this] { m_tabs->setCurrentIndex(1); }, this);
    m_board = new QuizLeaderboardView(ctx.store, this);
    m_pages->addWidget(m_daily);
    m_pages->addWidget(m_board);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedLayout::setCurrentIndex);
}

#include "moc_quiz_page.cpp"
