// The demo backend's quiz through the program's own client: every account reads today's set or
// its review and its wrong-answer book; a submission is graded once, books its wrong answers
// and counts on the month's leaderboard; likes toggle (never one's own); a review takes right
// answers out of the book and clearing empties it; the driver's book fills two pages.
#include "demo/backend_helpers.h"
#include "services/quiz_service.h"

#include <algorithm>

namespace {

const QDateTime kQuizDay(QDate(2026, 3, 20), QTime(9, 0));

std::optional<QuizLeaderboardEntry> rowOf(const QList<QuizLeaderboardEntry>& board, qint64 userId)
{
    for (const QuizLeaderboardEntry& e : board)
        if (e.userId == userId)
            return e;
    return std::nullopt;
}

} // namespace

class QuizDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyAccountHasAQuizAndABook();
    void submissionIsGradedOnceAndCounts();
    void likesToggle();
    void practiceReviewAndClear();
};

void QuizDemoTest::everyAccountHasAQuizAndABook()
{
    DemoBackendEnv env(kQuizDay);
    QuizService quiz(env.http());
    for (const DemoBackend::Account& account : env.backend->accounts()) {
        QVERIFY(!env.signIn(account.role).isEmpty());
        QString error;
        const std::optional<TodayQuiz> today = demoRead(quiz.getTodayQuiz(), &error);
        QVERIFY2(today, qPrintable(account.role + QStringLiteral(": ") + error));
        if (today->done)
            QCOMPARE(today->result->answers.size(), today->result->total);
        else
            QCOMPARE(today->questions->size(), 5);
        QVERIFY2(demoRead(quiz.getWrong()), qPrintable(account.role));
    }
}

void QuizDemoTest::submissionIsGradedOnceAndCounts()
{
    DemoBackendEnv env(kQuizDay);
    QuizService quiz(env.http());
    QVERIFY(!env.signIn(QStringLiteral("driver")).isEmpty());
    const qint64 me = env.backend->account(QStringLiteral("driver"))->userId;
    const TodayQuiz open = *demoRead(quiz.getTodayQuiz());
    QVERIFY(!open.done);
    // One question has five options (sent as a JSON text) and its right answer is the fifth.
    const auto five = std::find_if(open.questions->cbegin(), open.questions->cend(),
                                   [](const QuizQuestion& q) { return q.options.size() == 5; });
    QVERIFY(five != open.questions->cend());
    QVERIFY(five->answer.isEmpty()); // today's set comes without its answers
    const qint64 bookBefore = demoRead(quiz.getWrong(1, 1))->total;
    const QuizLeaderboardEntry rowBefore = *rowOf(*demoRead(quiz.getLeaderboard()), me);

    // Right answers of the demo set: A, E, C, C, B; the third is answered wrongly, the last not at all.
    const QList<QuizSheetAnswer> sheet{{open.questions->at(0).id, "A"},
                                       {open.questions->at(1).id, "E"},
                                       {open.questions->at(2).id, "B"},
                                       {open.questions->at(3).id, "C"},
                                       {open.questions->at(4).id, ""}};
    const QuizResult graded = *demoRead(quiz.submitQuiz(sheet));
    QCOMPARE(graded.score, 3);
    QCOMPARE(graded.total, 5);
    QCOMPARE(graded.answers.size(), 5);
    QVERIFY(graded.answers[1].correct);
    QVERIFY(!graded.answers[2].correct);
    QCOMPARE(graded.answers[4].userAnswer, QString());

    const TodayQuiz done = *demoRead(quiz.getTodayQuiz());
    QVERIFY(done.done);
    QCOMPARE(done.result->score, 3);
    QCOMPARE(done.result->quizDate, QString("2026-03-20"));
    QCOMPARE(done.result->answers.size(), 5);
    QCOMPARE(demoRead(quiz.getWrong(1, 1))->total, bookBefore + 2);

    QString error;
    QVERIFY(!demoRead(quiz.submitQuiz(sheet), &error));
    QCOMPARE(error, QString("今日已完成答题"));

    const QuizLeaderboardEntry rowAfter = *rowOf(*demoRead(quiz.getLeaderboard()), me);
    QCOMPARE(rowAfter.totalScore, rowBefore.totalScore + 3);
    QCOMPARE(rowAfter.days, rowBefore.days + 1);
    const QList<QuizLeaderboardEntry> board = *demoRead(quiz.getLeaderboard());
    QVERIFY(std::is_sorted(board.cbegin(), board.cend(), [](const QuizLeaderboardEntry& a, const QuizLeaderboardEntry& b) {
        return a.totalScore > b.totalScore;
    }));
    // Only this month counts: 19 days of March before today at most.
    for (const QuizLeaderboardEntry& e : board)
        QVERIFY2(e.days <= 20, qPrintable(e.name));
}

void QuizDemoTest::likesToggle()
{
    DemoBackendEnv env(kQuizDay);
    QuizService quiz(env.http());
    QVERIFY(!env.signIn(QStringLiteral("admin")).isEmpty());
    const qint64 me = env.backend->account(QStringLiteral("admin"))->userId;
    const qint64 driver = env.backend->account(QStringLiteral("driver"))->userId;
    const QuizLeaderboardEntry before = *rowOf(*demoRead(quiz.getLeaderboard()), driver);
    QVERIFY(before.likedByMe);

    QCOMPARE(*demoRead(quiz.likeUser(driver, QStringLiteral("2026-03"))), QString("已取消点赞"));
    QuizLeaderboardEntry now = *rowOf(*demoRead(quiz.getLeaderboard()), driver);
    QCOMPARE(now.likes, before.likes - 1);
    QVERIFY(!now.likedByMe);
    QCOMPARE(*demoRead(quiz.likeUser(driver, QStringLiteral("2026-03"))), QString("已点赞"));
    now = *rowOf(*demoRead(quiz.getLeaderboard()), driver);
    QCOMPARE(now.likes, before.likes);
    QVERIFY(now.likedByMe);

    QString error;
    QVERIFY(!demoRead(quiz.likeUser(me, QStringLiteral("2026-03")), &error));
    QCOMPARE(error, QString("不能给自己点赞"));
    QVERIFY(!demoRead(quiz.likeUser(99999, QStringLiteral("2026-03")), &error));
    QCOMPARE(error, QString("用户不存在"));
}

void QuizDemoTest::practiceReviewAndClear()
{
    DemoBackendEnv env(kQuizDay);
    QuizService quiz(env.http());
    QVERIFY(!env.signIn(QStringLiteral("driver")).isEmpty());

    // The driver's book fills two pages of 20.
    const QuizWrongList second = *demoRead(quiz.getWrong(2));
    QCOMPARE(second.total, 25);
    QCOMPARE(second.list.size(), 5);
    QCOMPARE(demoRead(quiz.getWrong(1))->list.size(), 20);

    const QList<QuizCategory> categories = *demoRead(quiz.getCategories());
    QVERIFY(categories.size() >= 3);
    const QList<QuizQuestion> set = *demoRead(quiz.getPracticeQuestions(categories[0].category));
    QCOMPARE(set.size(), std::min<qint64>(10, categories[0].count));
    for (const QuizQuestion& q : set) {
        QCOMPARE(q.category, categories[0].category);
        QVERIFY(!q.answerLetter().isEmpty());
    }
    QCOMPARE(demoRead(quiz.getPracticeQuestions(QString()))->size(), 10);

    // Practice: a wrong answer goes into the book.
    const QuizQuestion first = set.first();
    const QString wrongLetter = first.answerLetter() == u"A" ? QStringLiteral("B") : QStringLiteral("A");
    const qint64 bookBefore = demoRead(quiz.getWrong())->total;
    const QuizGradeResult practice = *demoRead(quiz.submitPractice({{first.id, wrongLetter}}));
    QCOMPARE(practice.score, 0);
    const QuizWrongList book = *demoRead(quiz.getWrong());
    QVERIFY(book.total >= bookBefore);
    const auto booked = std::find_if(book.list.cbegin(), book.list.cend(),
                                     [&](const QuizWrongItem& w) { return w.question.id == first.id; });
    QVERIFY(booked != book.list.cend());

    // A right answer in a review takes it out.
    const QuizGradeResult review = *demoRead(quiz.reviewWrong({{first.id, first.answerLetter()}}));
    QCOMPARE(review.removed, 1);
    QCOMPARE(demoRead(quiz.getWrong())->total, book.total - 1);

    const qint64 left = demoRead(quiz.getWrong())->total;
    QCOMPARE(*demoRead(quiz.clearWrong()), left);
    QCOMPARE(demoRead(quiz.getWrong())->total, 0);
}

VARDELO_TEST_MAIN(QuizDemoTest)
#include "quiz_demo_test.moc"
