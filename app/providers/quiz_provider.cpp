/*
 * Connects the quiz service to the store: reads are cached queries, while submissions go through
 * an actions object that forwards to the service and invalidates nothing. After a daily quiz the
 * caller therefore has to run the shared invalidation itself. The queries are user-scoped, so one
 * user's quiz data does not carry over to the next sign-in.
 */
#include "providers/quiz_provider.h"

#include "services/app_context.h"
#include "state/store.h"

QCoro::Task<QuizResult> QuizActions::submitQuiz(QList<QuizSheetAnswer> sheet, QString idempotencyKey)
{
    // The idempotency key comes from the caller and is passed on unchanged; none is created here.
    return m_service.submitQuiz(std::move(sheet), std::move(idempotencyKey));
}

QCoro::Task<QuizGradeResult> QuizActions::submitPractice(QList<QuizSheetAnswer> sheet)
{
    return m_service.submitPractice(std::move(sheet));
}

QCoro::Task<QList<QuizQuestion>> QuizActions::practiceQuestions(QString category)
{
    return m_service.getPracticeQuestions(std::move(category));
}

QCoro::Task<QuizGradeResult> QuizActions::reviewWrong(QList<QuizSheetAnswer> sheet)
{
    return m_service.reviewWrong(std::move(sheet));
}

QCoro::Task<qint64> QuizActions::clearWrong()
{
    // The cached wrong-answer pages and their count stay as they are until the caller invalidates
    // both.
    return m_service.clearWrong();
}

QCoro::Task<QString> QuizActions::likeUser(qint64 targetUserId, QString month)
{
    return m_service.likeUser(targetUserId, std::move(month));
}

const ObjectDef<QuizService> quizServiceProvider{
    "quizServiceProvider", [](Deps& deps) { return std::make_unique<QuizService>(deps.appContext().http()); }};

const ObjectDef<QuizActions> quizActionsProvider{
    "quizActionsProvider", [](Deps& deps) { return std::make_unique<QuizActions>(deps.read(quizServiceProvider)); }};

const QueryDef<TodayQuiz> todayQuizProvider{"todayQuizProvider", [](Deps& deps) -> QCoro::Task<TodayQuiz> {
    // A copy, so a running fetch never depends on the store's instance.
    QuizService service = deps.read(quizServiceProvider);
    co_return co_await service.getTodayQuiz();
}};

const QueryFamilyDef<int, QuizWrongList> quizWrongProvider{
    "quizWrongProvider", [](Deps& deps, int page) -> QCoro::Task<QuizWrongList> {
        QuizService service = deps.read(quizServiceProvider);
        co_return co_await service.getWrong(page);
    }};

const QueryDef<qint64> quizWrongCountProvider{"quizWrongCountProvider", [](Deps& deps) -> QCoro::Task<qint64> {
    QuizService service = deps.read(quizServiceProvider);
    // Only the total of this answer is used, not its entries. The count is a request of its own
    // and does not follow quizWrongProvider, so the two have to be invalidated separately.
    const QuizWrongList first = co_await service.getWrong(1, 1);
    co_return first.total;
}};

const QueryDef<QList<QuizCategory>> quizCategoriesProvider{
    "quizCategoriesProvider", [](Deps& deps) -> QCoro::Task<QList<QuizCategory>> {
        QuizService service = deps.read(quizServiceProvider);
        co_return co_await service.getCategories();
    }};

const QueryDef<QList<QuizLeaderboardEntry>> quizLeaderboardProvider{
    "quizLeaderboardProvider", [](Deps& deps) -> QCoro::Task<QList<QuizLeaderboardEntry>> {
        QuizService service = deps.read(quizServiceProvider);
        co_return co_await service.getLeaderboard();
    }};

// Call after a daily quiz was submitted. Categories are left out and keep their cached data.
void invalidateAfterDailyQuiz(Store& store)
{
    store.invalidate(todayQuizProvider);
    store.invalidate(quizLeaderboardProvider);
    store.invalidate(quizWrongCountProvider);
    // The family is given without a page number, because a newly added wrong answer can shift
    // entries from one page to another.
    store.invalidate(quizWrongProvider);
}

void registerQuizFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    // A new query that holds a user's quiz data has to be added to this list too, or it is not
    // reset when the user changes.
    hooks.addUserScoped(todayQuizProvider);
    hooks.addUserScoped(quizLeaderboardProvider);
    hooks.addUserScoped(quizCategoriesProvider);
    hooks.addUserScoped(quizWrongProvider);
    hooks.addUserScoped(quizWrongCountProvider);
}
