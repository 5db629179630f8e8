#pragma once
// Records of the daily quiz, practice sets, the wrong-answer book and the monthly leaderboard.
// An absent or null key takes its default; numbers may be integers or reals (truncated); a
// text where a number is read, or a number where a text is read, fails the record
// (FormatError). What never fails: a question's options and a graded quiz's answers (a JSON
// list or a JSON text holding one, anything else is the empty list), and the flags (true only
// for JSON true or the number 1).
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The letter of the option at `position` (from 0): "A", "B", ... "Z", then "AA", "AB" ...
APP_EXPORT QString quizOptionLetter(int position);

struct APP_EXPORT QuizQuestion {
    qint64 id = 0;
    QString question;
    QStringList options;
    // An option letter, or the full text of the right option.
    QString answer;
    QString explanation;
    QString category = QStringLiteral("安全操作");

    // Fails without a numeric "id".
    static QuizQuestion fromJson(const Json& json);

    // The right option's letter: the trimmed answer when it is one letter (upper-cased), else
    // the letter of the first option whose trimmed text equals it; "" when none does.
    QString answerLetter() const;
    // The right option's text when the answer (upper-cased, not trimmed) is an option letter,
    // "" when there is no option of that letter; any other answer as it stands.
    QString optionLabel() const;

    bool operator==(const QuizQuestion&) const = default;
};

// One graded answer.
struct APP_EXPORT QuizAnswerDetail {
    QString question;
    QString userAnswer;
    QString correctAnswer;
    bool correct = false;
    QString explanation;

    static QuizAnswerDetail fromJson(const Json& json);
    bool operator==(const QuizAnswerDetail&) const = default;
};

// Today's graded quiz.
struct APP_EXPORT QuizResult {
    qint64 id = 0;
    qint64 score = 0;
    qint64 total = 5;
    QString quizDate;
    QList<QuizAnswerDetail> answers; // empty when they cannot be read

    static QuizResult fromJson(const Json& json);
    bool operator==(const QuizResult&) const = default;
};

// The grading of a practice set or of a wrong-answer review.
struct APP_EXPORT QuizGradeResult {
    qint64 score = 0;
    qint64 total = 0;
    qint64 removed = 0; // questions the review took out of the book
    QList<QuizAnswerDetail> answers;

    static QuizGradeResult fromJson(const Json& json);
    bool operator==(const QuizGradeResult&) const = default;
};

// One entry of the wrong-answer book: the question ("question_id" stands in for an absent
// "id"), how often it was answered wrongly, and when last.
struct APP_EXPORT QuizWrongItem {
    QuizQuestion question;
    qint64 wrongCount = 1;
    QString lastWrongAt;

    static QuizWrongItem fromJson(const Json& json);
    bool operator==(const QuizWrongItem&) const = default;
};

// One page of the wrong-answer book; `total` counts the whole book.
struct APP_EXPORT QuizWrongList {
    qint64 total = 0;
    QList<QuizWrongItem> list;

    static QuizWrongList fromJson(const Json& json);
    bool operator==(const QuizWrongList&) const = default;
};

struct APP_EXPORT QuizCategory {
    QString category;
    qint64 count = 0;

    static QuizCategory fromJson(const Json& json);
    bool operator==(const QuizCategory&) const = default;
};

struct APP_EXPORT QuizLeaderboardEntry {
    qint64 userId = 0;
    QString name;
    qint64 totalScore = 0;
    qint64 days = 0;
    qint64 likes = 0;
    bool likedByMe = false;

    static QuizLeaderboardEntry fromJson(const Json& json);
    bool operator==(const QuizLeaderboardEntry&) const = default;
};

// Today's quiz: the graded result once submitted, else the questions to answer.
struct APP_EXPORT TodayQuiz {
    bool done = false;
    std::optional<QList<QuizQuestion>> questions; // present exactly when not done
    std::optional<QuizResult> result;             // present exactly when done

    // From the answer's data: "done" counts only as JSON true.
    static TodayQuiz fromJson(const Json& json);
    bool operator==(const TodayQuiz&) const = default;
};

// One line of an answer sheet: the question and the chosen letter ("" when unanswered).
struct APP_EXPORT QuizSheetAnswer {
    qint64 questionId = 0;
    QString userAnswer;
    bool operator==(const QuizSheetAnswer&) const = default;
};

// The sheet of `questions` in order, with "" for every question without an answer.
APP_EXPORT QList<QuizSheetAnswer> quizAnswerSheet(const QList<QuizQuestion>& questions,
                                                  const QList<std::optional<QString>>& answers);
// As sent: a list of {"question_id", "user_answer"}.
APP_EXPORT Json quizSheetJson(const QList<QuizSheetAnswer>& sheet);
