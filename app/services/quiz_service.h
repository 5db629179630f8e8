#pragma once
// REST client of "/quiz": today's quiz, practice sets, the wrong-answer book and the monthly
// leaderboard. Holds the shared HttpClient and nothing else.
//
// A code other than 200 and 202 throws AppError with the server's msg, or the call's own text
// when the msg is empty; data of another form than the call reads fails it too (FormatError);
// the client's own failures pass through. None of the posts is queued offline.
#include "app_export.h"
#include "models/quiz.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class HttpClient;

class APP_EXPORT QuizService {
public:
    explicit QuizService(HttpClient& client) : m_client(&client) {}

    QCoro::Task<TodayQuiz> getTodayQuiz();
    QCoro::Task<QuizResult> submitQuiz(QList<QuizSheetAnswer> sheet);
    // Under the sheet's own Idempotency-Key, so a retry after a lost answer is graded once.
    QCoro::Task<QuizResult> submitQuiz(QList<QuizSheetAnswer> sheet, QString idempotencyKey);
    // Ten questions; the category is sent only when it is not empty.
    QCoro::Task<QList<QuizQuestion>> getPracticeQuestions(QString category);
    QCoro::Task<QuizGradeResult> submitPractice(QList<QuizSheetAnswer> sheet);
    QCoro::Task<QuizWrongList> getWrong(int page = 1, int limit = 20);
    QCoro::Task<QuizGradeResult> reviewWrong(QList<QuizSheetAnswer> sheet);
    // The number of entries removed; 0 when the answer does not say.
    QCoro::Task<qint64> clearWrong();
    QCoro::Task<QList<QuizCategory>> getCategories();
    // In the server's order: the rank is the position.
    QCoro::Task<QList<QuizLeaderboardEntry>> getLeaderboard();
    // Toggles the signed-in user's like of the user for the month ("2026-03"); the server's
    // msg, else "已点赞" or "已取消点赞" by its "liked".
    QCoro::Task<QString> likeUser(qint64 targetUserId, QString month);

private:
    HttpClient* m_client;
};
