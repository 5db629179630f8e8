// The daily quiz and its leaderboard for the driver and the administrator, who have not
// answered today's set when the demo starts: the question flow first, the unanswered-question
// dialog, then a whole set answered and submitted (the review, which every later shot of the
// run shows). Three accounts that answered already show their reviews, and one turns from its
// review to the leaderboard tab. Then the wrong-answer book (the driver's fills two pages) and
// practice: a set of any category and of one, an answered question, a whole set graded, and a
// review of the book's first page.
#include "shot.h"

namespace {

// Answers today's five questions of the demo set (one wrong) and submits them.
const QString kAnswerAll = QStringLiteral(
    "quizOption_A,quizNext,quizOption_E,quizNext,quizOption_B,quizNext,quizOption_C,quizNext,quizOption_B,quizSubmit");

// Answers every question of a set of `count` with A and sends it.
QString answerSet(int count)
{
    QStringList clicks;
    for (int i = 0; i < count; ++i)
        clicks << QStringLiteral("quizOption_A") << QStringLiteral("quizNext");
    return clicks.join(u',');
}

} // namespace

QList<Shot> quizShots(const DemoBackend&)
{
    QList<Shot> shots;
    for (const char* role : {"driver", "admin"}) {
        shots.append(Shot{.role = role, .route = "/quiz/daily"});
        shots.append(Shot{.role = role, .route = "/admin/quiz"});
        shots.append(Shot{.role = role, .route = "/quiz/leaderboard"});
    }
    shots.append(Shot{.role = "driver", .route = "/quiz/daily", .click = "quizNext,quizOption_E"});
    shots.append(Shot{.role = "driver", .route = "/quiz/daily", .click = "quizNext,quizOption_E", .size = QSize(420, 820)});
    shots.append(Shot{.role = "admin", .route = "/admin/quiz", .click = "quizNext", .palette = "light"});
    shots.append(Shot{.role = "driver", .route = "/quiz/daily", .click = "quizNext,quizNext,quizNext,quizNext,quizSubmit"});
    shots.append(Shot{.role = "driver", .route = "/quiz/daily", .click = kAnswerAll, .size = QSize(1280, 1400)});
    shots.append(Shot{.role = "admin", .route = "/admin/quiz", .click = kAnswerAll, .size = QSize(1280, 1400)});
    shots.append(Shot{.role = "dispatcher", .route = "/admin/quiz", .click = "quizShowLeaderboard"});
    shots.append(Shot{.role = "driver", .route = "/quiz/leaderboard", .size = QSize(420, 820)});
    for (const char* role : {"dispatcher", "leader", "safety_officer"})
        shots.append(Shot{.role = role, .route = "/quiz/daily", .size = QSize(1280, 1400)});

    for (const char* role : {"driver", "admin"}) {
        shots.append(Shot{.role = role, .route = "/quiz/wrong"});
        shots.append(Shot{.role = role, .route = "/quiz/practice"});
        shots.append(Shot{.role = role, .route = "/quiz/practice?category=安全操作"});
    }
    shots.append(Shot{.role = "driver", .route = "/quiz/wrong", .click = "quizWrongNext"});
    shots.append(Shot{.role = "driver", .route = "/quiz/wrong", .click = "quizWrongClear"});
    shots.append(Shot{.role = "driver", .route = "/quiz/wrong", .size = QSize(420, 820)});
    shots.append(Shot{.role = "driver", .route = "/quiz/practice", .click = "quizOption_B"});
    shots.append(Shot{.role = "driver", .route = "/quiz/practice", .click = "quizOption_C", .palette = "light"});
    // The bank holds seven questions of 设备维护: one whole set.
    shots.append(Shot{.role = "driver", .route = "/quiz/practice?category=设备维护", .click = answerSet(7),
                      .size = QSize(1280, 1400)});
    shots.append(Shot{.role = "driver", .route = "/quiz/wrong", .click = "quizWrongReview,quizOption_A"});
    return shots;
}
