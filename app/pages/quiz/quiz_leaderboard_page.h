#pragma once
// The monthly ranking of today's-quiz scores, with a like each user can give or take back on
// any row. QuizLeaderboardView is the body of "/quiz/leaderboard" and the second tab of
// "/admin/quiz". It keeps no state: the list lives in its provider and a like reloads it.
#include "app_export.h"
#include "navigation/router.h"
#include "models/quiz.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

class BusyIndicator;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class QuizLeaderboardTile;
class Store;

class APP_EXPORT QuizLeaderboardView : public QWidget {
    Q_OBJECT
public:
    explicit QuizLeaderboardView(Store* store, QWidget* parent = nullptr);

    // The leaderboard's month of the local date: "2026-03".
    static QString monthText(const QDateTime& localNow);

    // What is on screen now: the busy indicator, the error view, the empty text or the list.
    QWidget* currentPart() const;
    QWidget* emptyPart() const { return m_empty; }
    QWidget* listPart() const { return m_listPage; }
    QLabel* headerTitle() const { return m_title; }
    QList<QuizLeaderboardTile*> tiles() const;

private:
    void render();
    void showError(const QString& message);
    void showEntries(const QList<QuizLeaderboardEntry>& entries);
    // The like is sent as tapped, however many are under way; a success reloads the list
    // whether or not the view is still there, a failure is told while it is.
    static QCoro::Task<> toggleLikeSteps(QPointer<QuizLeaderboardView> self, Store* store, qint64 userId,
                                         QString month);

    Store* m_store;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_errorHost;
    QWidget* m_empty;
    QWidget* m_listPage;
    QLabel* m_title;
    QVBoxLayout* m_column;
};

// "/quiz/leaderboard": the leaderboard under the title "排行榜".
class APP_EXPORT QuizLeaderboardPage : public QWidget {
    Q_OBJECT
public:
    explicit QuizLeaderboardPage(const PageContext& ctx, QWidget* parent = nullptr);
    QuizLeaderboardView* view() const { return m_view; }

private:
    QuizLeaderboardView* m_view;
};
