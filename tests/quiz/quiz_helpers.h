#pragma once
// Shared by the quiz page tests: answers as the server sends them, and a signed-in world whose
// router opens the five quiz pages.
#include "pages/quiz/quiz_daily_page.h"
#include "pages/quiz/quiz_flow_page.h"
#include "pages/quiz/quiz_leaderboard_page.h"
#include "pages/quiz/quiz_page.h"
#include "pages/quiz/quiz_wrong_page.h"
#include "providers/quiz_provider.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "utils/json_read.h"
#include "widgets/quiz/quiz_components.h"
#include "widgets/ui/dialogs.h"

#include <QLabel>
#include <QTest>
#include <nlohmann/json.hpp>

namespace quiztest {

inline QByteArray quizOk(const Json& data, const QString& msg = {})
{
    Json envelope = Json::object();
    envelope["code"] = 200;
    envelope["msg"] = jr::utf8(msg);
    envelope["data"] = data;
    return jr::dump(envelope);
}

// Today's open set: question i (from 1) has id i and optionCounts[i - 1] options "选项1" ...
inline Json openQuiz(const QList<int>& optionCounts)
{
    Json questions = Json::array();
    for (int i = 0; i < optionCounts.size(); ++i) {
        Json options = Json::array();
        for (int o = 0; o < optionCounts[i]; ++o)
            options.push_back("选项" + std::to_string(o + 1));
        questions.push_back(Json{{"id", i + 1},
                                 {"question", "第" + std::to_string(i + 1) + "道题"},
                                 {"options", options},
                                 {"category", "设备维护"}});
    }
    return Json{{"done", false}, {"questions", questions}};
}

// Today's graded set: `score` of `total`, on `date`.
inline Json doneQuiz(int score, int total, const std::string& date)
{
    Json answers = Json::array();
    for (int i = 0; i < total; ++i)
        answers.push_back(Json{{"question", "第" + std::to_string(i + 1) + "道题"},
                               {"user_answer", i < score ? "A" : "B"},
                               {"correct_answer", "A"},
                               {"correct", i < score}});
    return Json{{"done", true},
                {"result", Json{{"id", 1}, {"score", score}, {"total", total}, {"quiz_date", date}, {"answers", answers}}}};
}

inline Json leaderboardEntry(qint64 userId, const std::string& name, qint64 likes, bool liked)
{
    return Json{{"user_id", userId}, {"name", name},   {"total_score", 40},
                {"days", 9},         {"likes", likes}, {"liked_by_me", liked}};
}

inline Json leaderboard(const Json& entries) { return Json{{"leaderboard", entries}}; }

inline QList<RouteDef> quizTestRoutes()
{
    return {testsupport::pageRoute<QuizDailyPage>(QStringLiteral("/quiz/daily")),
            testsupport::pageRoute<QuizPage>(QStringLiteral("/admin/quiz")),
            testsupport::pageRoute<QuizLeaderboardPage>(QStringLiteral("/quiz/leaderboard")),
            testsupport::pageRoute<QuizFlowPage>(QStringLiteral("/quiz/practice")),
            testsupport::pageRoute<QuizWrongPage>(QStringLiteral("/quiz/wrong"))};
}

// A driver signed in; "/api/quiz/today" and "/api/quiz/leaderboard" answer as given until a
// test serves them otherwise.
struct QuizWorld : testsupport::PageWorld {
    explicit QuizWorld(const Json& today, const Json& board = leaderboard(Json::array()),
                       std::optional<QDateTime> now = std::nullopt)
    {
        server.on("GET", QStringLiteral("/api/quiz/today"), FakeResponse::json(quizOk(today)));
        server.on("GET", QStringLiteral("/api/quiz/leaderboard"), FakeResponse::json(quizOk(board)));
        start({.role = QStringLiteral("driver"),
               .features = {registerQuizFeature},
               .routes = quizTestRoutes(),
               .size = {640, 900},
               .now = now});
    }

    // Opens "/quiz/daily" (or "/admin/quiz") and waits until its daily view leaves loading.
    QuizDailyView* openDaily(const QString& path = QStringLiteral("/quiz/daily"))
    {
        router->push(path);
        QuizDailyView* view = nullptr;
        if (auto* page = qobject_cast<QuizDailyPage*>(router->currentPage()))
            view = page->view();
        else if (auto* tabs = qobject_cast<QuizPage*>(router->currentPage()))
            view = tabs->dailyView();
        if (view)
            waitUntil([view] {
                const QWidget* part = view->currentPart();
                return part == view->flowPart() || part == view->reviewPart() || part == view->emptyPart()
                       || part == view->errorPart();
            });
        return settle() ? view : nullptr;
    }

    int posts(const QString& path) const { return server.count("POST", path); }
    int gets(const QString& path) const { return server.count("GET", path); }
};

// The texts of the visible labels under `root`, in order.
inline QStringList visibleTexts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && !l->text().isEmpty())
            out << l->text();
    return out;
}

// The confirmation dialog on top, once it is open; none when none opens.
inline ConfirmDialog* openDialog(testsupport::PageWorld& w)
{
    ConfirmDialog* dialog = nullptr;
    w.waitUntil([&] { return (dialog = qobject_cast<ConfirmDialog*>(w.topEntry())) != nullptr; });
    return dialog;
}

inline void clickOn(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace quiztest
