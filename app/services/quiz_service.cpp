/*
 * Each call awaits one request on the shared client, checks the reply for refusal, then parses its
 * data into the model types. The checks hand back a reference obtained from the reply, so every
 * coroutine keeps its ApiResponse in a local until the result is built. Calls that look up a key
 * first require an object; the others leave the form of the data to the model's own parser. Answer
 * sheets share one body builder, whichever endpoint takes them.
 */
#include "services/quiz_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// The data of a success; a refusal throws the server's msg, or `failure` when it is empty.
const Json& quizData(const ApiResponse& res, const QString& failure)
{
    // The code is tested before the data is touched, so a refusal surfaces as the server's text
    // and not as a format error.
    if (!res.isSuccess()) {
        // An absent msg becomes an empty string here, so absent and empty both select the call's
        // own text.
        const QString msg = res.msg().value_or(QString());
        throw AppError(msg.isEmpty() ? failure : msg);
    }
    return res.data();
}

// For answers whose fields are looked up by key. The reference is valid only as long as res, so
// callers must not keep it past their coroutine.
const Json& quizDataObject(const ApiResponse& res, const QString& failure)
{
    const Json& data = quizData(res, failure);
    jr::requireObject(data, "答题数据");
    return data;
}

// A list of records under `key` of an object; absent or null is empty.
template<class T>
QList<T> quizListIn(const Json& data, std::string_view key)
{
    const Json* list = jr::readArray(data, key);
    // The conditional yields a temporary Json: a found array is copied, a missing one becomes
    // null. It lives until recordList has returned its list.
    return jr::recordList<T>(list ? *list : Json(), QStringLiteral("答题数据格式错误"));
}

// Two answers give {"answers": [a, b]}; the submit, practice and review posts all send this form.
Json quizSheetBody(const QList<QuizSheetAnswer>& sheet)
{
    Json body = Json::object();
    body["answers"] = quizSheetJson(sheet);
    return body;
}

} // namespace

QCoro::Task<TodayQuiz> QuizService::getTodayQuiz()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/quiz/today"));
    co_return TodayQuiz::fromJson(quizDataObject(res, QStringLiteral("获取题目失败")));
}

QCoro::Task<QuizResult> QuizService::submitQuiz(QList<QuizSheetAnswer> sheet)
{
    // Not a coroutine itself: it passes on the other overload's task, with an empty idempotency
    // key.
    return submitQuiz(std::move(sheet), QString());
}

// Both arguments are taken by value, so they live in the coroutine's frame and outlast the
// caller's variables across the await.
QCoro::Task<QuizResult> QuizService::submitQuiz(QList<QuizSheetAnswer> sheet, QString idempotencyKey)
{
    Json body = quizSheetBody(sheet);
    PostOptions options;
    options.idempotencyKey = idempotencyKey;
    const ApiResponse res = co_await m_client->post(QStringLiteral("/quiz/submit"), std::move(body), options);
    co_return QuizResult::fromJson(quizData(res, QStringLiteral("提交失败")));
}

QCoro::Task<QList<QuizQuestion>> QuizService::getPracticeQuestions(QString category)
{
    // Query values are texts, hence "10" and not a number.
    QueryParams query{{QStringLiteral("count"), QStringLiteral("10")}};
    if (!category.isEmpty())
        query.append({QStringLiteral("category"), category});
    const ApiResponse res = co_await m_client->get(QStringLiteral("/quiz/practice"), query);
    co_return quizListIn<QuizQuestion>(quizDataObject(res, QStringLiteral("获取练习题失败")), "questions");
}

QCoro::Task<QuizGradeResult> QuizService::submitPractice(QList<QuizSheetAnswer> sheet)
{
    Json body = quizSheetBody(sheet);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/quiz/practice/submit"), std::move(body));
    co_return QuizGradeResult::fromJson(quizData(res, QStringLiteral("交卷失败")));
}

QCoro::Task<QuizWrongList> QuizService::getWrong(int page, int limit)
{
    const QueryParams query{{QStringLiteral("page"), QString::number(page)},
                            {QStringLiteral("limit"), QString::number(limit)}};
    const ApiResponse res = co_await m_client->get(QStringLiteral("/quiz/wrong"), query);
    co_return QuizWrongList::fromJson(quizData(res, QStringLiteral("获取错题本失败")));
}

QCoro::Task<QuizGradeResult> QuizService::reviewWrong(QList<QuizSheetAnswer> sheet)
{
    Json body = quizSheetBody(sheet);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/quiz/wrong/review"), std::move(body));
    co_return QuizGradeResult::fromJson(quizData(res, QStringLiteral("提交失败")));
}

QCoro::Task<qint64> QuizService::clearWrong()
{
    Json none; // a JSON null: the post carries no body
    const ApiResponse res = co_await m_client->post(QStringLiteral("/quiz/wrong/clear"), std::move(none));
    const Json& data = quizData(res, QStringLiteral("清空失败"));
    // Null is settled before the object check, so a success without data counts as nothing
    // removed.
    if (data.is_null())
        co_return 0;
    jr::requireObject(data, "答题数据");
    co_return jr::readIntTruncating(data, "removed").value_or(0);
}

QCoro::Task<QList<QuizCategory>> QuizService::getCategories()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/quiz/categories"));
    // Here the data is itself the list, not an object holding one under a key, so quizListIn does
    // not apply.
    co_return jr::recordList<QuizCategory>(quizData(res, QStringLiteral("获取题库分类失败")),
                                           QStringLiteral("答题数据格式错误"));
}

QCoro::Task<QList<QuizLeaderboardEntry>> QuizService::getLeaderboard()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/quiz/leaderboard"));
    co_return quizListIn<QuizLeaderboardEntry>(quizDataObject(res, QStringLiteral("获取排行榜失败")), "leaderboard");
}

QCoro::Task<QString> QuizService::likeUser(qint64 targetUserId, QString month)
{
    Json body = Json::object();
    body["target_user_id"] = targetUserId;
    body["month"] = jr::utf8(month);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/quiz/like"), std::move(body));
    const Json& data = quizData(res, QStringLiteral("操作失败"));
    // The form is checked before the msg is used: data that is neither null nor an object fails
    // the call even when the server sent a text.
    if (!data.is_null())
        jr::requireObject(data, "答题数据");
    const QString msg = res.msg().value_or(QString());
    if (!msg.isEmpty())
        co_return msg;
    // Reached only without a msg; the text then follows the state after the toggle.
    co_return jr::isTrue(data, "liked") ? QStringLiteral("已点赞") : QStringLiteral("已取消点赞");
}
