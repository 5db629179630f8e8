#pragma once
// Cached queries of the quiz and its actions. Every query keeps its value while unwatched and
// is reset at every sign-in and sign-out; the pages invalidate what a change touched (the
// actions object does not).
//
//   auto& today = store.watch(todayQuizProvider, this, [this] { render(); });
//   QuizActions actions = store.read(quizActionsProvider); // a copy, safe across co_await
#include "app_export.h"
#include "models/quiz.h"
#include "services/quiz_service.h"
#include "state/definitions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class Store;

// The quiz's writes and the practice set: each forwards to the service and hands back its
// result or its failure unchanged.
class APP_EXPORT QuizActions {
public:
    explicit QuizActions(QuizService service) : m_service(service) {}

    QCoro::Task<QuizResult> submitQuiz(QList<QuizSheetAnswer> sheet, QString idempotencyKey);
    QCoro::Task<QuizGradeResult> submitPractice(QList<QuizSheetAnswer> sheet);
    QCoro::Task<QList<QuizQuestion>> practiceQuestions(QString category);
    QCoro::Task<QuizGradeResult> reviewWrong(QList<QuizSheetAnswer> sheet);
    QCoro::Task<qint64> clearWrong();
    QCoro::Task<QString> likeUser(qint64 targetUserId, QString month);

private:
    QuizService m_service;
};

extern APP_EXPORT const ObjectDef<QuizService> quizServiceProvider;
extern APP_EXPORT const ObjectDef<QuizActions> quizActionsProvider;
extern APP_EXPORT const QueryDef<TodayQuiz> todayQuizProvider;
// Keyed by the page number, from 1; pages of 20.
extern APP_EXPORT const QueryFamilyDef<int, QuizWrongList> quizWrongProvider;
// The number of entries in the wrong-answer book.
extern APP_EXPORT const QueryDef<qint64> quizWrongCountProvider;
extern APP_EXPORT const QueryDef<QList<QuizCategory>> quizCategoriesProvider;
// In the server's order: the rank is the position.
extern APP_EXPORT const QueryDef<QList<QuizLeaderboardEntry>> quizLeaderboardProvider;

// What a submission of today's quiz changed: the quiz, the leaderboard and the whole book.
APP_EXPORT void invalidateAfterDailyQuiz(Store& store);

// Start-up registration: the five queries are user-scoped.
APP_EXPORT void registerQuizFeature(Store& store);
