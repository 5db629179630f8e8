// The quiz records as the client reads them: defaults for absent and null keys, truncated
// numbers, wrong types that fail the record, the tolerant options and answers, the flags, the
// wrong-answer book's "question_id", and the letters the pages derive from an answer.
#include "core/app_error.h"
#include "models/quiz.h"
#include "support/test_main.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

QString quizFlagText(bool b) { return b ? QStringLiteral("T") : QStringLiteral("F"); }

// The overloads turn each record into one line of text, so a table row can state all the fields it
// expects at once. {"id":3} gives "3||[]|||安全操作": id, question, options, answer, explanation,
// category. The strings go into a single arg() call, which replaces them in one pass, so a "%5"
// inside a question would not be taken for a placeholder.
QString summaryOf(const QuizQuestion& q)
{
    return QStringLiteral("%1|%2|[%3]|%4|%5|%6")
        .arg(q.id)
        .arg(q.question, q.options.join(u','), q.answer, q.explanation, q.category);
}

// The flag follows the correct answer without a separator: "q:/T" is question q, no user answer,
// no correct answer, graded correct.
QString summaryOf(const QuizAnswerDetail& a)
{
    return QStringLiteral("%1:%2/%3%4").arg(a.question, a.userAnswer, a.correctAnswer, quizFlagText(a.correct));
}

QString summaryOf(const QList<QuizAnswerDetail>& list)
{
    QStringList out;
    for (const QuizAnswerDetail& a : list)
        out << summaryOf(a);
    return QLatin1Char('{') + out.join(u';') + QLatin1Char('}');
}

// An absent date still leaves the blanks on both its sides, hence the two spaces in expected texts
// such as "#0 0/5  {}".
QString summaryOf(const QuizResult& r)
{
    return QStringLiteral("#%1 %2/%3 %4 %5").arg(r.id).arg(r.score).arg(r.total).arg(r.quizDate, summaryOf(r.answers));
}

// The dash before the third number is a fixed mark, not a sign: "-1" means one removed.
QString summaryOf(const QuizGradeResult& g)
{
    return QStringLiteral("%1/%2 -%3 %4").arg(g.score).arg(g.total).arg(g.removed).arg(summaryOf(g.answers));
}

// The total is printed as read, not counted from the list, so "0[q8 x4 @]" is a list of one entry
// whose JSON gave no total.
QString summaryOf(const QuizWrongList& l)
{
    QStringList out;
    for (const QuizWrongItem& w : l.list)
        out << QStringLiteral("q%1 x%2 @%3").arg(w.question.id).arg(w.wrongCount).arg(w.lastWrongAt);
    return QStringLiteral("%1[%2]").arg(l.total).arg(out.join(u';'));
}

QString summaryOf(const QuizCategory& c) { return QStringLiteral("%1=%2").arg(c.category).arg(c.count); }

QString summaryOf(const QuizLeaderboardEntry& e)
{
    return QStringLiteral("%1 %2 %3分 %4天 %5赞 %6")
        .arg(e.userId)
        .arg(e.name)
        .arg(e.totalScore)
        .arg(e.days)
        .arg(e.likes)
        .arg(quizFlagText(e.likedByMe));
}

// A finished quiz prints only its result, an open one only its question ids. The "-" and "
// result?" marks are in no expected text: they make a row fail if a finished quiz lacks its result
// or an open one keeps one.
QString summaryOf(const TodayQuiz& t)
{
    if (t.done)
        return QStringLiteral("done ") + (t.result ? summaryOf(*t.result) : QStringLiteral("-"));
    QStringList ids;
    for (const QuizQuestion& q : t.questions.value_or(QList<QuizQuestion>()))
        ids << QString::number(q.id);
    return QStringLiteral("open [%1]%2").arg(ids.join(u',')).arg(t.result ? QStringLiteral(" result?") : QString());
}

// The summaryOf overloads have to stay above this template. They live in the unnamed namespace,
// where argument-dependent lookup on the record types does not search, so an overload declared
// further down would not be found.
template<class T>
QString readAs(const Json& json)
{
    // Only FormatError counts as a record that does not read. Any other exception leaves the
    // function and cannot pass for an expected FAIL.
    try {
        return summaryOf(T::fromJson(json));
    } catch (const FormatError&) {
        return QStringLiteral("FAIL");
    }
}

// The text is parsed outside the catch in readAs, so FAIL speaks of the shape of the record and
// not of broken JSON.
QString readRecord(const QString& kind, const QByteArray& text)
{
    const Json json = jr::parse(text);
    if (kind == u"question")
        return readAs<QuizQuestion>(json);
    if (kind == u"detail")
        return readAs<QuizAnswerDetail>(json);
    if (kind == u"result")
        return readAs<QuizResult>(json);
    if (kind == u"grade")
        return readAs<QuizGradeResult>(json);
    if (kind == u"wrong")
        return readAs<QuizWrongList>(json);
    if (kind == u"category")
        return readAs<QuizCategory>(json);
    if (kind == u"entry")
        return readAs<QuizLeaderboardEntry>(json);
    // Any kind not named above lands here, so a misspelt kind in a row is read as today's quiz.
    return readAs<TodayQuiz>(json);
}

QuizQuestion questionWith(const QString& answer, const QStringList& options)
{
    QuizQuestion q;
    q.id = 1;
    q.answer = answer;
    q.options = options;
    return q;
}

} // namespace

class QuizRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void records_data();
    void records();
    void letters_data();
    void letters();
    void optionLettersByPosition();
    void answerSheet();
};

// Each row is a kind for readRecord, the JSON text, and the summary it must give. A new row has to
// follow the format of the matching summaryOf to the character, blanks included.
void QuizRecordsTest::records_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // FAIL: the record does not read

    // Questions.
    QTest::newRow("question defaults") << "question" << QByteArray(R"({"id":3})") << "3||[]|||安全操作";
    QTest::newRow("question nulls take defaults")
        << "question" << QByteArray(R"({"id":3,"question":null,"category":null,"answer":null})") << "3||[]|||安全操作";
    // Cut, not rounded: 7.9 becomes 7.
    QTest::newRow("question id real truncated") << "question" << QByteArray(R"({"id":7.9})") << "7||[]|||安全操作";
    // A question cannot do without its id, while its other keys have defaults.
    QTest::newRow("question without id") << "question" << QByteArray(R"({"question":"q"})") << "FAIL";
    QTest::newRow("question id as text") << "question" << QByteArray(R"({"id":"7"})") << "FAIL";
    // A wrong type is not treated like null: null takes the default, a number in place of text
    // fails the record.
    QTest::newRow("question text as number") << "question" << QByteArray(R"({"id":1,"question":5})") << "FAIL";
    QTest::newRow("question not an object") << "question" << QByteArray(R"([1])") << "FAIL";
    // The options may come as a string that itself holds a JSON list; it is parsed a second time.
    QTest::newRow("options as the text of a list")
        << "question" << QByteArray(R"({"id":1,"options":"[\"甲\",\"乙\"]"})") << "1||[甲,乙]|||安全操作";
    QTest::newRow("options of mixed elements in their text form")
        << "question" << QByteArray(R"({"id":1,"options":["a",2,true]})") << "1||[a,2,true]|||安全操作";
    // From here on, options that give no list leave the question readable with no options, instead
    // of failing it.
    QTest::newRow("options as a number") << "question" << QByteArray(R"({"id":1,"options":5})") << "1||[]|||安全操作";
    QTest::newRow("options as text that is not JSON")
        << "question" << QByteArray(R"({"id":1,"options":"甲,乙"})") << "1||[]|||安全操作";
    QTest::newRow("options as the text of an object")
        << "question" << QByteArray(R"({"id":1,"options":"{\"a\":1}"})") << "1||[]|||安全操作";

    // Graded answers and today's result.
    QTest::newRow("detail correct as 1") << "detail" << QByteArray(R"({"question":"q","correct":1})") << "q:/T";
    // Only true and the number 1 count as correct. The text "1" and the number 2 do not, yet they
    // do not fail the record either.
    QTest::newRow("detail correct as text 1") << "detail" << QByteArray(R"({"question":"q","correct":"1"})") << "q:/F";
    QTest::newRow("detail correct as true") << "detail" << QByteArray(R"({"correct":true,"user_answer":"B"})") << ":B/T";
    QTest::newRow("detail correct as 2") << "detail" << QByteArray(R"({"correct":2})") << ":/F";
    QTest::newRow("detail answer as number") << "detail" << QByteArray(R"({"user_answer":2})") << "FAIL";
    QTest::newRow("result without total has 5")
        << "result" << QByteArray(R"({"id":9,"score":3,"quiz_date":"2026-03-01"})") << "#9 3/5 2026-03-01 {}";
    // Null gives the same total of 5 as an absent key. The id is not required here, unlike a
    // question's, and falls back to 0.
    QTest::newRow("result null total has 5") << "result" << QByteArray(R"({"total":null})") << "#0 0/5  {}";
    QTest::newRow("result answers as a list")
        << "result" << QByteArray(R"({"score":1,"total":2,"answers":[{"question":"a","correct":true},{"question":"b"}]})")
        << "#0 1/2  {a:/T;b:/F}";
    QTest::newRow("result answers as the text of a list")
        << "result" << QByteArray(R"({"score":1,"answers":"[{\"question\":\"a\",\"correct\":1}]"})") << "#0 1/5  {a:/T}";
    QTest::newRow("result answers text not JSON keeps the score")
        << "result" << QByteArray(R"({"score":4,"answers":"oops"})") << "#0 4/5  {}";
    // One bad element empties the whole list: the good answer "a" is dropped too, and the score
    // stays.
    QTest::newRow("result answer element not an object")
        << "result" << QByteArray(R"({"score":4,"answers":[{"question":"a"},3]})") << "#0 4/5  {}";
    QTest::newRow("result answer of a wrong type") << "result"
                                                   << QByteArray(R"({"score":4,"answers":[{"question":7}]})")
                                                   << "#0 4/5  {}";
    QTest::newRow("result answers an object") << "result" << QByteArray(R"({"score":4,"answers":{}})") << "#0 4/5  {}";
    // The tolerance covers the answers only; a score of the wrong type still fails the result.
    QTest::newRow("result score as text") << "result" << QByteArray(R"({"score":"4"})") << "FAIL";
    QTest::newRow("result score real truncated") << "result" << QByteArray(R"({"score":4.99,"total":5.5})") << "#0 4/5  {}";

    // Practice and review grades.
    QTest::newRow("grade defaults") << "grade" << QByteArray(R"({})") << "0/0 -0 {}";
    QTest::newRow("grade with answers")
        << "grade" << QByteArray(R"({"score":1,"total":2,"removed":1.0,"answers":[{"question":"a","correct":1}]})")
        << "1/2 -1 {a:/T}";
    // A grade is stricter than a result: answers sent as text are not parsed again, and a missing
    // total is 0 instead of 5.
    QTest::newRow("grade answers as text is empty")
        << "grade" << QByteArray(R"({"score":1,"answers":"[{\"question\":\"a\"}]"})") << "1/0 -0 {}";
    // The same kind of list that a result reads as empty fails a grade.
    QTest::newRow("grade answer element not an object")
        << "grade" << QByteArray(R"({"answers":[{"question":"a"},"b"]})") << "FAIL";
    QTest::newRow("grade removed as text") << "grade" << QByteArray(R"({"removed":"1"})") << "FAIL";

    // The wrong-answer book.
    QTest::newRow("book question_id stands in for id")
        << "wrong" << QByteArray(R"({"total":3,"list":[{"question_id":7,"last_wrong_at":"2026-03-01 08:00:00"}]})")
        << "3[q7 x1 @2026-03-01 08:00:00]";
    // When both ids are there, "id" is taken and "question_id" ignored, so 8 and not 7.
    QTest::newRow("book id wins over question_id")
        << "wrong" << QByteArray(R"({"list":[{"id":8,"question_id":7,"wrong_count":4}]})") << "0[q8 x4 @]";
    // Null counts as absent, so the other key steps in, and 7.2 is cut to 7. Without a count, an
    // entry stands for one wrong answer.
    QTest::newRow("book null id takes question_id")
        << "wrong" << QByteArray(R"({"list":[{"id":null,"question_id":7.2}]})") << "0[q7 x1 @]";
    QTest::newRow("book entry without either id") << "wrong" << QByteArray(R"({"list":[{"wrong_count":2}]})") << "FAIL";
    QTest::newRow("book entry not an object") << "wrong" << QByteArray(R"({"list":[7]})") << "FAIL";
    // Something other than a list reads as empty and the total stays, but a bad element inside a
    // real list fails the book, as the rows above show.
    QTest::newRow("book list not a list is empty") << "wrong" << QByteArray(R"({"total":2,"list":"x"})") << "2[]";
    QTest::newRow("book count as text") << "wrong" << QByteArray(R"({"list":[{"id":1,"wrong_count":"2"}]})") << "FAIL";

    // Categories and the leaderboard.
    QTest::newRow("category") << "category" << QByteArray(R"({"category":"设备维护","count":12.0})") << "设备维护=12";
    // No default name here, whereas a question without a category gets 安全操作.
    QTest::newRow("category defaults") << "category" << QByteArray(R"({})") << "=0";
    QTest::newRow("entry liked as 1")
        << "entry"
        << QByteArray(R"({"user_id":3,"name":"张三","total_score":98,"days":20,"likes":4,"liked_by_me":1})")
        << "3 张三 98分 20天 4赞 T";
    // The same rule as for a graded answer: the number 1 sets the flag, the text "1" does not.
    QTest::newRow("entry liked as text 1") << "entry" << QByteArray(R"({"user_id":3,"liked_by_me":"1"})")
                                           << "3  0分 0天 0赞 F";
    QTest::newRow("entry liked as true") << "entry" << QByteArray(R"({"liked_by_me":true})") << "0  0分 0天 0赞 T";
    QTest::newRow("entry name as number") << "entry" << QByteArray(R"({"name":3})") << "FAIL";

    // Today's quiz.
    QTest::newRow("today open") << "today" << QByteArray(R"({"done":false,"questions":[{"id":1},{"id":2}]})")
                                << "open [1,2]";
    QTest::newRow("today without questions") << "today" << QByteArray(R"({"done":false})") << "open []";
    // Stricter than the other flags: only true closes the day, the number 1 does not. The result
    // sent along is not kept, or the summary would end in " result?".
    QTest::newRow("today done 1 is not done") << "today"
                                              << QByteArray(R"({"done":1,"questions":[{"id":4}],"result":{}})")
                                              << "open [4]";
    // The question here has no id and would fail an open quiz. The row reads because a finished
    // quiz leaves its questions alone; the total of 5 is the default.
    QTest::newRow("today done") << "today" << QByteArray(R"({"done":true,"result":{"score":5},"questions":[{"x":1}]})")
                                << "done #0 5/5  {}";
    QTest::newRow("today done without result") << "today" << QByteArray(R"({"done":true})") << "FAIL";
    // Absent questions are fine, but questions that are not a list fail the record, unlike the
    // list of the wrong-answer book.
    QTest::newRow("today questions not a list") << "today" << QByteArray(R"({"questions":{"id":1}})") << "FAIL";
    QTest::newRow("today question without id") << "today" << QByteArray(R"({"questions":[{"id":1},{}]})") << "FAIL";
    QTest::newRow("today not an object") << "today" << QByteArray(R"([])") << "FAIL";
}

void QuizRecordsTest::records()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(readRecord(kind, json), expected);
}

// The letter is the option an answer points to, whether it is written as a letter or as the
// option's text; the label is the text shown for it.
void QuizRecordsTest::letters_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("label");

    const QStringList four{"甲", "乙", "丙", "丁"};
    const QStringList five{"甲", "乙", "丙", "丁", "戊"};
    // The letter ignores blanks and case, but the label does not look through the blanks: it stays
    // " b " and does not become 乙.
    QTest::newRow("lower b with blanks") << " b " << four << "B" << " b ";
    QTest::newRow("upper C") << "C" << four << "C" << "丙";
    QTest::newRow("lower d") << "d" << four << "D" << "丁";
    QTest::newRow("third option's text") << "丙" << four << "C" << "丙";
    // Blanks around an option do not keep it from matching; it is the second one, so B.
    QTest::newRow("option text with blanks around") << "丙" << QStringList{"甲", " 丙 "} << "B" << "丙";
    QTest::newRow("first of two equal texts") << "乙" << QStringList{"乙", "乙"} << "A" << "乙";
    // Five options and more are lettered on: E for the fifth.
    QTest::newRow("fifth option's text") << "戊" << five << "E" << "戊";
    QTest::newRow("letter E on five options") << "E" << five << "E" << "戊";
    QTest::newRow("letter e on five options") << "e" << five << "E" << "戊";
    // A single letter is kept as a letter even when the question has no such option.
    QTest::newRow("D on three options") << "D" << QStringList{"甲", "乙", "丙"} << "D" << "";
    QTest::newRow("E on four options") << "E" << four << "E" << "";
    QTest::newRow("no option matches") << "戊" << four << "" << "戊";
    QTest::newRow("empty answer") << "" << QStringList{"", "乙"} << "" << "";
    // By the lettering past Z, "OK" would be option 401 (15 × 26 + 11). With four options it is
    // taken as plain text, while "AB" on 28 options is read as a letter.
    QTest::newRow("two capitals are a text") << "OK" << four << "" << "OK";
    // A digit is not a position: "4" does not become D although there are five options.
    QTest::newRow("a digit") << "4" << five << "" << "4";
}

void QuizRecordsTest::letters()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, options);
    QFETCH(QString, letter);
    QFETCH(QString, label);
    const QuizQuestion q = questionWith(answer, options);
    QCOMPARE(q.answerLetter(), letter);
    QCOMPARE(q.optionLabel(), label);
}

void QuizRecordsTest::optionLettersByPosition()
{
    QStringList letters;
    for (int i = 0; i < 6; ++i)
        letters << quizOptionLetter(i);
    // The parentheses around the list are needed: without them the macro would split its arguments
    // at the commas inside the braces.
    QCOMPARE(letters, (QStringList{"A", "B", "C", "D", "E", "F"}));
    QCOMPARE(quizOptionLetter(25), QString("Z"));
    // The lettering has no zero, so after Z at 25 comes AA, as with spreadsheet columns.
    QCOMPARE(quizOptionLetter(26), QString("AA"));
    QCOMPARE(quizOptionLetter(-1), QString());

    // Beyond Z the letters stay unique, and each names its own option.
    QStringList options;
    // The texts count from 0, so 选项26 is the 27th option and 选项27 the last one.
    for (int i = 0; i < 28; ++i)
        options << QStringLiteral("选项%1").arg(i);
    // AB is 1 × 26 + 2 = 28, the 28th option, at index 27. The next line goes the other way, from
    // the text at index 26 to its letters.
    QCOMPARE(questionWith(QStringLiteral("AB"), options).optionLabel(), QString("选项27"));
    QCOMPARE(questionWith(QStringLiteral("选项26"), options).answerLetter(), QString("AA"));
}

void QuizRecordsTest::answerSheet()
{
    QList<QuizQuestion> questions;
    // The ids differ from the positions, so a sheet that numbered its entries by position would be
    // caught.
    for (qint64 id : {11, 12, 13})
        questions << QuizQuestion{.id = id};
    // One answer fewer than there are questions: question 11 is explicitly unanswered and 13 has
    // no entry. Both must still appear on the sheet, in question order, with a blank answer.
    const QList<std::optional<QString>> answers{std::nullopt, QStringLiteral("B")};
    const QList<QuizSheetAnswer> sheet = quizAnswerSheet(questions, answers);
    QCOMPARE(sheet, (QList<QuizSheetAnswer>{{11, ""}, {12, "B"}, {13, ""}}));
    QCOMPARE(jr::dump(quizSheetJson(sheet)),
             QByteArray(R"([{"question_id":11,"user_answer":""},{"question_id":12,"user_answer":"B"},)"
                        R"({"question_id":13,"user_answer":""}])"));
}

VARDELO_TEST_MAIN(QuizRecordsTest)
#include "quiz_records_test.moc"
