/*
 * Reads the quiz records from JSON, converts between option positions and letters, and builds the
 * answer sheet to send back. Two private helpers carry the less obvious work: one accepts a list
 * in either of its two forms, the other reads a letter form back into a position. Readers nest, so
 * a wrong-book entry or today's quiz reads its questions through the question reader. Unless a
 * reader catches it, an error inside a nested record fails the outer one too.
 */
#include "models/quiz.h"

#include "core/app_error.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// The base of the letter numbering in both directions; quizLetterPosition and quizOptionLetter
// must share it to stay inverse.
constexpr int kQuizLetters = 26;

// Callers pass the field's own initial value as the default where it is not 0, so that default is
// written only in the struct.
qint64 quizNumber(const Json& j, std::string_view key, qint64 def = 0)
{
    return jr::readIntTruncating(j, key).value_or(def);
}

QString quizText(const Json& j, std::string_view key, const QString& def = {})
{
    return jr::readText(j, key).value_or(def);
}

// A list sent as a JSON list or as a JSON text holding one; none for anything else.
std::optional<Json> quizListOrText(const Json& j, std::string_view key)
{
    const Json* v = jr::member(j, key);
    if (!v)
        return std::nullopt;
    if (v->is_array())
        return *v;
    if (v->is_string()) {
        const std::string& text = v->get_ref<const std::string&>();
        // A parse failure comes back as a discarded value. The text ["a","b"] gives a list of two,
        // while {} parses but is no array and gives none.
        Json decoded = jr::tryParse(QByteArray(text.data(), qsizetype(text.size())));
        if (!decoded.is_discarded() && decoded.is_array())
            return decoded;
    }
    return std::nullopt;
}

// The position a letter form names: one letter A to Z (either case) is any position; a longer
// form ("AA") counts only within the `optionCount` options, so an answer text of two capitals
// is not taken for a letter.
std::optional<int> quizLetterPosition(const QString& form, int optionCount)
{
    // The limit of four letters also keeps the sum small: "ZZZZ" comes to 475254, far inside an
    // int.
    if (form.isEmpty() || form.size() > 4)
        return std::nullopt;
    int n = 0;
    for (QChar c : form) {
        const QChar u = c.toUpper();
        if (u < QLatin1Char('A') || u > QLatin1Char('Z'))
            return std::nullopt;
        // A counts as 1, not 0, so that "A" and "AA" differ: "AA" is 1 * 26 + 1 = 27, position 26,
        // right after "Z" at 25.
        n = n * kQuizLetters + (u.unicode() - 'A' + 1);
    }
    const int position = n - 1;
    // With four options "AB" (position 27) is refused, but "Z" (25) passes, so callers that index
    // the options must check the range themselves.
    if (form.size() > 1 && position >= optionCount)
        return std::nullopt;
    return position;
}

void requireQuizObject(const Json& j)
{
    jr::requireObject(j, "答题记录");
}

QList<QuizAnswerDetail> quizDetails(const Json& list)
{
    return jr::recordList<QuizAnswerDetail>(list, QStringLiteral("数据格式错误: answers 应为列表"));
}

} // namespace

QString quizOptionLetter(int position)
{
    if (position < 0)
        return {};
    QString letters;
    // Works from the last letter to the first, hence the prepend. Position 27: 27 % 26 = 1 gives
    // B, 27 / 26 - 1 = 0 gives A, then 0 / 26 - 1 = -1 ends the loop with "AB". The -1 is there
    // because no letter stands for zero.
    for (int n = position; n >= 0; n = n / kQuizLetters - 1)
        letters.prepend(QChar(char16_t(u'A' + n % kQuizLetters)));
    return letters;
}

QuizQuestion QuizQuestion::fromJson(const Json& j)
{
    requireQuizObject(j);
    QuizQuestion q;
    // The one key without a default: the answer sheet identifies each question by this id.
    q.id = jr::requireIntTruncating(j, "id");
    q.question = quizText(j, "question");
    // Elements go through their text form, so a number among the options becomes text instead of
    // failing the question.
    if (const std::optional<Json> options = quizListOrText(j, "options"))
        for (const Json& o : *options)
            q.options << jr::textForm(o);
    q.answer = quizText(j, "answer");
    q.explanation = quizText(j, "explanation");
    q.category = quizText(j, "category", q.category);
    return q;
}

QString QuizQuestion::answerLetter() const
{
    const QString t = answer.trimmed();
    if (t.isEmpty())
        return {};
    // Tests whether a position exists, not its value, so "A" at position 0 counts. A single letter
    // wins over option texts: with options "B", "A" and the answer "A" the result is "A", though
    // that text belongs to option B.
    if (t.size() == 1 && quizLetterPosition(t, int(options.size())))
        return t.toUpper();
    // Comes before the longer letter forms, so an option whose text is "AB" is found as text
    // first.
    for (int i = 0; i < options.size(); ++i)
        if (options[i].trimmed() == t)
            return quizOptionLetter(i);
    // Only forms of two to four letters can still succeed here: among 30 options "ab" becomes
    // "AB".
    if (const std::optional<int> position = quizLetterPosition(t, int(options.size())))
        return quizOptionLetter(*position);
    return {};
}

QString QuizQuestion::optionLabel() const
{
    // The letter reading comes first and option texts are never searched, unlike in
    // answerLetter(). With four options "c" gives the third option's text.
    const std::optional<int> position = quizLetterPosition(answer.toUpper(), int(options.size()));
    if (!position)
        return answer;
    // The upper bound is needed because a single letter may lie past the last option.
    return *position < options.size() ? options[*position] : QString();
}

QuizAnswerDetail QuizAnswerDetail::fromJson(const Json& j)
{
    requireQuizObject(j);
    QuizAnswerDetail a;
    a.question = quizText(j, "question");
    a.userAnswer = quizText(j, "user_answer");
    a.correctAnswer = quizText(j, "correct_answer");
    a.correct = jr::isTrueOrOne(j, "correct");
    a.explanation = quizText(j, "explanation");
    return a;
}

QuizResult QuizResult::fromJson(const Json& j)
{
    requireQuizObject(j);
    QuizResult r;
    r.id = quizNumber(j, "id");
    r.score = quizNumber(j, "score");
    r.total = quizNumber(j, "total", r.total);
    r.quizDate = quizText(j, "quiz_date");
    // Whatever goes wrong in the answers costs only the answers.
    if (const std::optional<Json> answers = quizListOrText(j, "answers")) {
        // The throw happens before the assignment, so no partly read list is kept, and the id,
        // score, total and date survive. Only AppError is absorbed.
        try {
            r.answers = quizDetails(*answers);
        } catch (const AppError&) {
            r.answers.clear();
        }
    }
    return r;
}

QuizGradeResult QuizGradeResult::fromJson(const Json& j)
{
    requireQuizObject(j);
    QuizGradeResult g;
    g.score = quizNumber(j, "score");
    g.total = quizNumber(j, "total");
    g.removed = quizNumber(j, "removed");
    // Stricter than QuizResult: text holding a list is ignored, and a bad element fails the whole
    // grading.
    if (const Json* answers = jr::member(j, "answers"); answers && answers->is_array())
        g.answers = quizDetails(*answers);
    return g;
}

QuizWrongItem QuizWrongItem::fromJson(const Json& j)
{
    requireQuizObject(j);
    QuizWrongItem w;
    // The question reader knows only "id" and throws without it, so the other key is copied under
    // that name. The input is const, hence the altered copy.
    if (!jr::has(j, "id") && jr::member(j, "question_id")) {
        Json withId = j;
        withId["id"] = j.at("question_id");
        w.question = QuizQuestion::fromJson(withId);
    } else {
        w.question = QuizQuestion::fromJson(j);
    }
    w.wrongCount = quizNumber(j, "wrong_count", w.wrongCount);
    w.lastWrongAt = quizText(j, "last_wrong_at");
    return w;
}

QuizWrongList QuizWrongList::fromJson(const Json& j)
{
    requireQuizObject(j);
    QuizWrongList l;
    l.total = quizNumber(j, "total");
    // The entries are read strictly, so one bad entry fails the page, but a value that is no array
    // leaves the list empty.
    if (const Json* list = jr::member(j, "list"); list && list->is_array())
        l.list = jr::recordList<QuizWrongItem>(*list, QStringLiteral("数据格式错误: list 应为列表"));
    return l;
}

QuizCategory QuizCategory::fromJson(const Json& j)
{
    requireQuizObject(j);
    QuizCategory c;
    c.category = quizText(j, "category");
    c.count = quizNumber(j, "count");
    return c;
}

QuizLeaderboardEntry QuizLeaderboardEntry::fromJson(const Json& j)
{
    requireQuizObject(j);
    QuizLeaderboardEntry e;
    e.userId = quizNumber(j, "user_id");
    e.name = quizText(j, "name");
    e.totalScore = quizNumber(j, "total_score");
    e.days = quizNumber(j, "days");
    e.likes = quizNumber(j, "likes");
    e.likedByMe = jr::isTrueOrOne(j, "liked_by_me");
    return e;
}

TodayQuiz TodayQuiz::fromJson(const Json& j)
{
    requireQuizObject(j);
    TodayQuiz t;
    t.done = jr::isTrue(j, "done");
    if (t.done) {
        const Json* result = jr::member(j, "result");
        // Without a result a JSON null is passed on, which the object check rejects, so a finished
        // quiz never comes back with an invented result.
        t.result = QuizResult::fromJson(result ? *result : Json());
    } else {
        const Json* questions = jr::readArray(j, "questions");
        t.questions = jr::recordList<QuizQuestion>(questions ? *questions : Json(),
                                                   QStringLiteral("数据格式错误: questions 应为列表"));
    }
    return t;
}

QList<QuizSheetAnswer> quizAnswerSheet(const QList<QuizQuestion>& questions,
                                       const QList<std::optional<QString>>& answers)
{
    QList<QuizSheetAnswer> sheet;
    sheet.reserve(questions.size());
    // value(i) past the end gives an empty optional, so a short answer list is padded: three
    // questions with one answer give three lines, the last two "". Surplus answers are ignored.
    for (int i = 0; i < questions.size(); ++i)
        sheet.append({questions[i].id, answers.value(i).value_or(QString())});
    return sheet;
}

Json quizSheetJson(const QList<QuizSheetAnswer>& sheet)
{
    // An explicit array, so an empty sheet is sent as [] and not as null.
    Json list = Json::array();
    for (const QuizSheetAnswer& a : sheet)
        list.push_back(Json{{"question_id", a.questionId}, {"user_answer", jr::utf8(a.userAnswer)}});
    return list;
}
