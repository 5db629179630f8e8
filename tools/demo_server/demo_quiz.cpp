// The daily quiz (quiz.json): a question bank, today's set, who has answered it already, each
// account's past daily scores (the month's leaderboard is counted from them and today's
// answers), the likes of each month and each account's wrong-answer book. Submitting today's
// set or a practice set grades it and books the wrong answers; a review takes the right ones
// out again. Everything lives in memory.
#include "demo_core.h"

#include <QDate>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

using namespace demo;

namespace {

// The quiz state that all handlers share, with the per-user maps keyed by account id. Scores of
// today's set are not stored: only the letters are kept, and they are graded again whenever a
// result or the leaderboard is asked for, so both follow from the same data.
class DemoQuiz final : public DemoFeature {
public:
    DJson bank = DJson::array();
    // Question ids in the order shown. makeQuizDemo refuses an id that is not in the bank, so the
    // handlers may look these up without a null check.
    std::vector<qint64> daily;
    // The presence of a user's key is what marks the set as done, even when every letter in it is
    // empty.
    std::map<qint64, std::vector<QString>> answeredToday; // user -> letters, in the set's order
    // An empty optional is a day without a quiz, which differs from a score of 0: the latter
    // counts as a day taken part.
    std::map<qint64, std::vector<std::optional<int>>> pastScores; // user -> yesterday, the day before ...
    DJson likes = DJson::array();                          // {from, to, month}
    std::map<qint64, DJson> wrongBook;                     // user -> [{question_id, wrong_count, last_wrong_at}]
    std::map<qint64, int> practiceRound;                   // user -> sets drawn so far

    // Returns a pointer into the bank, which stays valid because the bank is filled at start-up
    // and not changed by the handlers.
    const DJson* question(qint64 id) const
    {
        for (const DJson& q : bank)
            if (integer(q, "id") == id)
                return &q;
        return nullptr;
    }
};

// The right option's letter: the answer when it is one letter, else the letter of the option
// whose text it is.
QString demoQuizRightLetter(const DJson& q)
{
    const QString answer = text(q, "answer").trimmed();
    // A single character is taken as the letter itself and never compared with the option texts,
    // so "b" gives "B".
    if (answer.size() == 1)
        return answer.toUpper();
    const DJson options = q.value("options", DJson::array());
    // Matches the whole trimmed text: for the answer "Brake" and the options "Oil", "Brake", the
    // match at index 1 gives 'A' + 1, that is "B".
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].is_string() && QString::fromStdString(options[i].get<std::string>()).trimmed() == answer)
            return QString(QChar(char16_t(u'A' + int(i))));
    // With no matching option the letter is empty, and demoQuizGrade then counts any answer to the
    // question as wrong.
    return {};
}

// A question as the client gets it; without the answer in today's set, whose options the
// server keeps as a JSON text.
DJson demoQuizQuestionOut(const DJson& q, bool withAnswer)
{
    DJson out = DJson::object();
    out["id"] = q.at("id");
    out["category"] = q.value("category", "");
    out["question"] = q.value("question", "");
    if (withAnswer) {
        out["options"] = q.value("options", DJson::array());
        out["answer"] = q.value("answer", "");
        out["explanation"] = q.value("explanation", "");
    } else {
        out["options"] = q.value("options", DJson::array()).dump();
    }
    return out;
}

// One graded line for the client. The right answer is given as a letter, whichever way the bank
// writes it, so that it can be compared with the user's letter.
DJson demoQuizDetail(const DJson& q, const QString& userAnswer, bool correct)
{
    return DJson{{"question", q.value("question", "")},
                 {"user_answer", utf8(userAnswer)},
                 {"correct_answer", utf8(demoQuizRightLetter(q))},
                 {"correct", correct},
                 {"explanation", q.value("explanation", "")}};
}

// A sheet as sent: each question's id and letter, in the order the questions were shown.
using DemoQuizSheet = std::vector<std::pair<qint64, QString>>;

// None when the body is not {"answers": [{question_id, user_answer}, ...]}.
std::optional<DemoQuizSheet> demoQuizSheet(const DJson& body)
{
    const DJson answers = body.value("answers", DJson());
    if (!answers.is_array())
        return std::nullopt;
    DemoQuizSheet out;
    for (const DJson& a : answers) {
        // One malformed entry rejects the whole sheet, so a handler never grades part of what was
        // sent.
        if (!a.is_object() || !a.value("question_id", DJson()).is_number_integer())
            return std::nullopt;
        // Trimmed and upper-cased to match the form demoQuizRightLetter returns; otherwise a sent
        // "b" would be wrong against "B".
        out.emplace_back(integer(a, "question_id"), text(a, "user_answer").trimmed().toUpper());
    }
    return out;
}

// The letter given for `id`; "" when the sheet has none.
QString demoQuizGiven(const DemoQuizSheet& sheet, qint64 id)
{
    // If the sheet names a question twice, the first letter counts.
    for (const auto& [question, letter] : sheet)
        if (question == id)
            return letter;
    return {};
}

// Today's set with the letters kept for it.
DemoQuizSheet demoQuizDailySheet(const std::vector<qint64>& daily, const std::vector<QString>& letters)
{
    DemoQuizSheet sheet;
    // Letters pair with questions by position. A shorter list is padded with empty letters: five
    // questions with three letters leave the last two unanswered, and these grade as wrong.
    for (size_t i = 0; i < daily.size(); ++i)
        sheet.emplace_back(daily[i], i < letters.size() ? letters[i] : QString());
    return sheet;
}

// One more wrong answer to `id` in the book of `user`.
void demoQuizBookWrong(DemoQuiz& quiz, qint64 user, qint64 id, const QString& stamp)
{
    // The lookup creates a null value for a user without a book, which the next check turns into
    // an empty list.
    DJson& book = quiz.wrongBook[user];
    if (!book.is_array())
        book = DJson::array();
    // A question has one entry in the book, so a repeated mistake raises its count and renews its
    // time instead of adding a second line.
    for (DJson& e : book) {
        if (integer(e, "question_id") == id) {
            e["wrong_count"] = integer(e, "wrong_count") + 1;
            e["last_wrong_at"] = utf8(stamp);
            return;
        }
    }
    book.push_back(DJson{{"question_id", id}, {"wrong_count", 1}, {"last_wrong_at", utf8(stamp)}});
}

// Grades a sheet: the details in its order, the score, the questions got right and wrong.
struct DemoQuizGrade {
    DJson answers = DJson::array();
    qint64 score = 0;
    std::vector<qint64> wrong;
    std::vector<qint64> right;
};

// Looks up each question of the sheet and sorts its id into right or wrong. It changes nothing in
// the quiz, so it can be run again on stored letters; booking the mistakes is left to the
// handlers.
DemoQuizGrade demoQuizGrade(const DemoQuiz& quiz, const DemoQuizSheet& sheet)
{
    DemoQuizGrade g;
    for (const auto& [id, given] : sheet) {
        const DJson* q = quiz.question(id);
        // An unknown id is left out of the details and of both lists. The practice and review
        // handler refuses such sheets beforehand, so that its total agrees with the details.
        if (!q)
            continue;
        // The check for an empty letter matters when the question has no usable right letter: two
        // empty strings would otherwise compare equal and score a point.
        const bool correct = !given.isEmpty() && given == demoQuizRightLetter(*q);
        g.answers.push_back(demoQuizDetail(*q, given, correct));
        if (correct) {
            ++g.score;
            g.right.push_back(id);
        } else {
            g.wrong.push_back(id);
        }
    }
    return g;
}

// Today's graded set of `user`, as the server keeps it (the answers as a JSON text).
DJson demoQuizResult(const DemoQuiz& quiz, qint64 user, const QDate& today)
{
    // at() throws when the user has no entry, so callers must check for one or store the letters
    // first.
    const DemoQuizGrade g = demoQuizGrade(quiz, demoQuizDailySheet(quiz.daily, quiz.answeredToday.at(user)));
    // The id is made from the user and the day: user 7 on 1 February, day 32, gets 7032. The day
    // is at most 366, so it fits in the three digits and does not run into the user's part.
    return DJson{{"id", user * 1000 + today.dayOfYear()},
                 {"score", g.score},
                 {"total", qint64(quiz.daily.size())},
                 {"quiz_date", utf8(today.toString(QStringLiteral("yyyy-MM-dd")))},
                 {"answers", g.answers.dump()}};
}

// The month's score and days of `user`: the past days that fall in this month, and today.
std::pair<qint64, qint64> demoQuizMonth(const DemoQuiz& quiz, qint64 user, const QDate& today)
{
    qint64 total = 0;
    qint64 days = 0;
    if (auto it = quiz.pastScores.find(user); it != quiz.pastScores.end()) {
        for (size_t i = 0; i < it->second.size(); ++i) {
            // Index 0 is yesterday. On 3 March the indices 0 and 1 give 2 and 1 March, and index 2
            // falls in February and is skipped.
            const QDate day = today.addDays(-qint64(i) - 1);
            if (day.month() != today.month() || day.year() != today.year() || !it->second[i])
                continue;
            total += *it->second[i];
            ++days;
        }
    }
    // Today's answers are graded here and count as one more day, even with a score of 0.
    if (auto it = quiz.answeredToday.find(user); it != quiz.answeredToday.end()) {
        total += demoQuizGrade(quiz, demoQuizDailySheet(quiz.daily, it->second)).score;
        ++days;
    }
    return {total, days};
}

FakeResponse demoQuizGone()
{
    return envelope(nullptr, 500, QStringLiteral("服务不可用"));
}

} // namespace

// Loads and checks the data, then registers the routes. The handlers hold the feature weakly, so
// the caller has to keep the returned pointer for the routes to go on working. They also use the
// core itself, which must outlive them.
std::shared_ptr<DemoFeature> makeQuizDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoQuiz>();
    const DJson data = core.loadData(QStringLiteral("quiz.json"));
    feature->bank = data.value("questions", DJson::array());
    for (const DJson& id : data.value("daily", DJson::array()))
        feature->daily.push_back(id.get<qint64>());
    // Named, as items() refers to the object it iterates.
    const DJson answered = data.value("answered_today", DJson::object());
    const DJson past = data.value("past_scores", DJson::object());
    const DJson books = data.value("wrong_book", DJson::object());
    for (const auto& [user, letters] : answered.items()) {
        std::vector<QString> row;
        for (const DJson& l : letters)
            row.push_back(QString::fromStdString(l.get<std::string>()));
        // JSON object keys are strings, so the account id is parsed back into a number here and in
        // the two loops below.
        feature->answeredToday[QString::fromStdString(user).toLongLong()] = row;
    }
    for (const auto& [user, scores] : past.items()) {
        std::vector<std::optional<int>> row;
        // Anything but a number, such as null, stands for a day without a score. It still takes
        // its place in the row, since the position tells the date.
        for (const DJson& s : scores)
            row.push_back(s.is_number() ? std::optional<int>(s.get<int>()) : std::nullopt);
        feature->pastScores[QString::fromStdString(user).toLongLong()] = row;
    }
    feature->likes = data.value("likes", DJson::array());
    for (const auto& [user, book] : books.items())
        feature->wrongBook[QString::fromStdString(user).toLongLong()] = book;
    // Bad data stops the start-up here rather than failing later, when /quiz/today dereferences
    // each question without a check.
    for (qint64 id : feature->daily)
        if (!feature->question(id))
            throw std::runtime_error("demo data: quiz.json names a daily question that is not in the bank");

    std::weak_ptr<DemoQuiz> weak = feature;
    // Wraps a handler so that it gets the quiz by reference. The locked pointer is held until the
    // handler returns, so the quiz cannot be destroyed during a request.
    auto route = [&core, weak](const QByteArray& method, const QString& path,
                               std::function<FakeResponse(DemoQuiz&, const DJson&, const FakeRequest&)> h) {
        core.route(method, path, [weak, h](const DJson& user, const FakeRequest& req) {
            auto self = weak.lock();
            return self ? h(*self, user, req) : demoQuizGone();
        });
    };
    DemoCore* demoCore = &core;

    route("GET", QStringLiteral("/quiz/today"), [demoCore](DemoQuiz& quiz, const DJson& user, const FakeRequest&) {
        const qint64 me = integer(user, "id");
        // After submitting, the user gets the graded result instead of the questions, here with
        // its answers as JSON text.
        if (quiz.answeredToday.count(me))
            return envelope(DJson{{"done", true}, {"result", demoQuizResult(quiz, me, demoCore->today())}});
        DJson questions = DJson::array();
        for (qint64 id : quiz.daily)
            questions.push_back(demoQuizQuestionOut(*quiz.question(id), false));
        return envelope(DJson{{"done", false}, {"questions", std::move(questions)}});
    });

    route("POST", QStringLiteral("/quiz/submit"), [demoCore](DemoQuiz& quiz, const DJson& user, const FakeRequest& req) {
        const qint64 me = integer(user, "id");
        // A second submission is refused before anything is changed, so the wrong answers of a day
        // are not booked twice.
        if (quiz.answeredToday.count(me))
            return envelope(nullptr, 400, QStringLiteral("今日已完成答题"));
        const auto sheet = demoQuizSheet(bodyOf(req));
        // Only the form is checked. An empty answers list is accepted here, unlike in practice: it
        // uses up the day's attempt with every question wrong.
        if (!sheet)
            return envelope(nullptr, 400, QStringLiteral("答题数据格式错误"));
        // Graded in the set's order; a question the sheet leaves out counts as unanswered.
        std::vector<QString> letters;
        // Walking the daily set rather than the sheet also drops any question sent that is not
        // part of today's set.
        for (qint64 id : quiz.daily)
            letters.push_back(demoQuizGiven(*sheet, id));
        // Must come before demoQuizResult below, which reads the stored letters.
        quiz.answeredToday[me] = letters;
        const DemoQuizGrade g = demoQuizGrade(quiz, demoQuizDailySheet(quiz.daily, letters));
        for (qint64 id : g.wrong)
            demoQuizBookWrong(quiz, me, id, demoCore->stamp());
        DJson result = demoQuizResult(quiz, me, demoCore->today());
        // The submit answer carries the details as a list, replacing the JSON text that
        // demoQuizResult puts there.
        result["answers"] = g.answers;
        return envelope(result, 200, QStringLiteral("提交成功"));
    });

    route("GET", QStringLiteral("/quiz/practice"), [](DemoQuiz& quiz, const DJson& user, const FakeRequest& req) {
        const QString category = req.queryValue(QStringLiteral("category"));
        // A missing or unreadable count reads as 0 and so becomes 1.
        const int count = std::clamp(req.queryValue(QStringLiteral("count")).toInt(), 1, 50);
        std::vector<const DJson*> pool;
        for (const DJson& q : quiz.bank)
            if (category.isEmpty() || text(q, "category") == category)
                pool.push_back(&q);
        DJson questions = DJson::array();
        if (!pool.empty()) {
            // Each new set starts further along the bank, so "再来一组" brings other questions first.
            int& round = quiz.practiceRound[integer(user, "id")];
            // Each set moves the start by three: with ten questions, the starts are 0, 3, 6, 9 and
            // then 12 % 10 = 2. The round is kept per user and not per category, so drawing from
            // one category also moves the start in the others.
            const size_t start = size_t(round++) * 3 % pool.size();
            // Wraps round the end of the pool but stops after one full turn, so a set holds no
            // pool entry twice and may be shorter than asked for.
            for (size_t i = 0; i < pool.size() && i < size_t(count); ++i)
                questions.push_back(demoQuizQuestionOut(*pool[(start + i) % pool.size()], true));
        }
        return envelope(DJson{{"questions", std::move(questions)}});
    });

    // A practice set, or a review of the book: graded; wrong answers are booked, and a review
    // takes the right ones out.
    const auto grade = [demoCore](DemoQuiz& quiz, const DJson& user, const FakeRequest& req, bool review) {
        const qint64 me = integer(user, "id");
        const auto sheet = demoQuizSheet(bodyOf(req));
        if (!sheet || sheet->empty())
            return envelope(nullptr, 400, QStringLiteral("答题数据格式错误"));
        // All ids are checked before grading, so a refused sheet leaves the book as it was.
        for (const auto& [id, letter] : *sheet)
            if (!quiz.question(id))
                return envelope(nullptr, 404, QStringLiteral("题目不存在"));
        const DemoQuizGrade g = demoQuizGrade(quiz, *sheet);
        for (qint64 id : g.wrong)
            demoQuizBookWrong(quiz, me, id, demoCore->stamp());
        qint64 removed = 0;
        if (review) {
            DJson& book = quiz.wrongBook[me];
            DJson kept = DJson::array();
            for (const DJson& e : book.is_array() ? book : DJson::array()) {
                // Only questions answered right in this review leave the book. Ones that were not
                // in it do not add to removed, so that number can be lower than the score.
                if (std::find(g.right.begin(), g.right.end(), integer(e, "question_id")) != g.right.end())
                    ++removed;
                else
                    kept.push_back(e);
            }
            book = std::move(kept);
        }
        DJson out{{"score", g.score}, {"total", qint64(sheet->size())}, {"answers", g.answers}};
        if (review)
            out["removed"] = removed;
        return envelope(out, 200, QStringLiteral("交卷成功"));
    };
    route("POST", QStringLiteral("/quiz/practice/submit"),
          [grade](DemoQuiz& quiz, const DJson& user, const FakeRequest& req) { return grade(quiz, user, req, false); });
    route("POST", QStringLiteral("/quiz/wrong/review"),
          [grade](DemoQuiz& quiz, const DJson& user, const FakeRequest& req) { return grade(quiz, user, req, true); });

    route("GET", QStringLiteral("/quiz/wrong"), [](DemoQuiz& quiz, const DJson& user, const FakeRequest& req) {
        // Uses find rather than operator[], so that reading does not create an empty book for the
        // user.
        const auto kept = quiz.wrongBook.find(integer(user, "id"));
        std::vector<DJson> entries;
        if (kept != quiz.wrongBook.end() && kept->second.is_array())
            entries.assign(kept->second.begin(), kept->second.end());
        // The latest mistake comes first, by comparing the stamps as text; entries with the same
        // stamp keep their order in the book.
        std::stable_sort(entries.begin(), entries.end(), [](const DJson& a, const DJson& b) {
            return text(a, "last_wrong_at") > text(b, "last_wrong_at");
        });
        const qint64 page = std::max<qint64>(1, req.queryValue(QStringLiteral("page")).toLongLong());
        // A missing limit reads as 0 and is raised to 1, so a client has to send its page size to
        // get more than one entry.
        const qint64 limit = std::clamp<qint64>(req.queryValue(QStringLiteral("limit")).toLongLong(), 1, 100);
        DJson list = DJson::array();
        for (qint64 i = (page - 1) * limit; i < qint64(entries.size()) && i < page * limit; ++i) {
            const DJson& e = entries[size_t(i)];
            const DJson* q = quiz.question(integer(e, "question_id"));
            // The books loaded from the data are not checked against the bank, so an entry may
            // name an unknown question. It is skipped after the page is cut: the page can then be
            // shorter than the limit, while total still counts the entry.
            if (!q)
                continue;
            DJson item = demoQuizQuestionOut(*q, true);
            item.erase("id"); // the book names its question by "question_id"
            item["question_id"] = e.at("question_id");
            item["wrong_count"] = e.at("wrong_count");
            item["last_wrong_at"] = e.at("last_wrong_at");
            list.push_back(std::move(item));
        }
        return envelope(DJson{{"total", qint64(entries.size())}, {"list", std::move(list)}});
    });

    route("POST", QStringLiteral("/quiz/wrong/clear"), [](DemoQuiz& quiz, const DJson& user, const FakeRequest&) {
        DJson& book = quiz.wrongBook[integer(user, "id")];
        // Counted before the list is replaced, as the answer reports how many entries were
        // dropped.
        const qint64 removed = book.is_array() ? qint64(book.size()) : 0;
        book = DJson::array();
        return envelope(DJson{{"removed", removed}}, 200, QStringLiteral("已清空"));
    });

    route("GET", QStringLiteral("/quiz/categories"), [](DemoQuiz& quiz, const DJson&, const FakeRequest&) {
        DJson out = DJson::array();
        for (const DJson& q : quiz.bank) {
            const std::string category = q.value("category", "");
            // A linear search over the result keeps the categories in the order in which the bank
            // first names them.
            auto it = std::find_if(out.begin(), out.end(), [&](const DJson& c) { return c.at("category") == category; });
            if (it == out.end())
                out.push_back(DJson{{"category", category}, {"count", 1}});
            else
                (*it)["count"] = it->at("count").get<qint64>() + 1;
        }
        return envelope(out);
    });

    route("GET", QStringLiteral("/quiz/leaderboard"),
          [demoCore](DemoQuiz& quiz, const DJson& user, const FakeRequest&) {
              const QDate today = demoCore->today();
              // The same yyyy-MM form that the likes carry in their month field, so the two
              // compare as plain strings.
              const std::string month = utf8(today.toString(QStringLiteral("yyyy-MM")));
              const qint64 me = integer(user, "id");
              std::vector<DJson> rows;
              for (const DJson& account : demoCore->users()) {
                  const qint64 id = integer(account, "id");
                  const auto [total, days] = demoQuizMonth(quiz, id, today);
                  // Accounts that took no quiz this month are left off. One that scored 0 on some
                  // day stays, since days is then at least 1.
                  if (days == 0)
                      continue;
                  qint64 likes = 0;
                  bool mine = false;
                  for (const DJson& l : quiz.likes) {
                      if (integer(l, "to") != id || l.value("month", "") != month)
                          continue;
                      ++likes;
                      mine = mine || integer(l, "from") == me;
                  }
                  rows.push_back(DJson{{"user_id", id},
                                       {"name", account.value("name", "")},
                                       {"total_score", total},
                                       {"days", days},
                                       {"likes", likes},
                                       {"liked_by_me", mine}});
              }
              // A higher total goes first, then more days taken part; a full tie keeps the order
              // of the user list.
              std::stable_sort(rows.begin(), rows.end(), [](const DJson& a, const DJson& b) {
                  if (integer(a, "total_score") != integer(b, "total_score"))
                      return integer(a, "total_score") > integer(b, "total_score");
                  return integer(a, "days") > integer(b, "days");
              });
              DJson list = DJson::array();
              for (DJson& r : rows)
                  list.push_back(std::move(r));
              return envelope(DJson{{"leaderboard", std::move(list)}});
          });

    route("POST", QStringLiteral("/quiz/like"), [demoCore](DemoQuiz& quiz, const DJson& user, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const qint64 me = integer(user, "id");
        const qint64 target = integer(body, "target_user_id");
        // The month is stored as sent and need not be the current one, but the leaderboard counts
        // only the likes whose month equals its own.
        const std::string month = body.value("month", DJson()).is_string() ? body.at("month").get<std::string>() : "";
        if (month.empty())
            return envelope(nullptr, 400, QStringLiteral("参数错误"));
        if (!demoCore->user(target))
            return envelope(nullptr, 404, QStringLiteral("用户不存在"));
        if (target == me)
            return envelope(nullptr, 400, QStringLiteral("不能给自己点赞"));
        bool liked = true;
        // The call is a toggle: a like already given by this user to the same target for the same
        // month is taken back. The loop must end right after the erase, which invalidates the
        // iterator.
        for (auto it = quiz.likes.begin(); it != quiz.likes.end(); ++it) {
            if (integer(*it, "from") == me && integer(*it, "to") == target && it->value("month", "") == month) {
                quiz.likes.erase(it);
                liked = false;
                break;
            }
        }
        if (liked)
            quiz.likes.push_back(DJson{{"from", me}, {"to", target}, {"month", month}});
        // Counted after the change, so the number already includes or lacks the caller's own like.
        qint64 count = 0;
        for (const DJson& l : quiz.likes)
            if (integer(l, "to") == target && l.value("month", "") == month)
                ++count;
        return envelope(DJson{{"liked", liked}, {"likes", count}}, 200,
                        liked ? QStringLiteral("已点赞") : QStringLiteral("已取消点赞"));
    });
    return feature;
}
