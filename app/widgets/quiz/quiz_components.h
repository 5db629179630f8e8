#pragma once
// The pieces every quiz page is built of: an option row, the score card of a graded set, the
// list of graded answers, a leaderboard row with its like chip, the error view with "重试",
// the category tag, and the thin progress bar over a question. They hold no state and call
// no service: each shows what it is given and runs the action handed in.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/quiz.h"
#include "widgets/ui/card.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/pill.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

using QuizAction = std::function<void()>;

// The look of an option: normal, chosen (not graded yet), the right one after grading, the
// chosen one when it was wrong.
enum class QuizOptionState { Normal, Selected, Correct, Wrong };

// border, gold, success, danger.
APP_EXPORT ColorRole quizOptionStateColor(QuizOptionState state);
inline bool quizOptionHighlighted(QuizOptionState state) { return state != QuizOptionState::Normal; }

// One option of a question: the letter in a round badge and the option text, drawn by its
// state. A tap anywhere on the row runs the action; without one the row takes no taps.
class APP_EXPORT QuizOptionTile : public QAbstractButton {
    Q_OBJECT
public:
    QuizOptionTile(const QString& letter, const QString& text, QuizOptionState state, QuizAction onTap,
                   QWidget* parent = nullptr);

    QString letter() const { return m_letter; }
    QuizOptionState state() const { return m_state; }
    void setState(QuizOptionState state);
    bool isTappable() const { return bool(m_onTap); }
    // The row's box, without the gap kept below it.
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    // Up and Down (Left and Right) move the focus to the next option of the same question.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void describe();

    QString m_letter;
    QString m_text;
    QuizOptionState m_state;
    QuizAction m_onTap;
    QWidget* m_badge;
    QLabel* m_label;
};

// The score of a graded set: an emoji, "score / total", the subtitle and the note, on a card
// tinted by how well it went.
class APP_EXPORT QuizScoreCard : public QWidget {
    Q_OBJECT
public:
    QuizScoreCard(qint64 score, qint64 total, const QString& subtitle, std::optional<QString> note,
                  QWidget* parent = nullptr);

    // score / total × 100 rounded half away from zero; 0 when the total is below 1.
    static qint64 percentage(qint64 score, qint64 total);
    // success at exactly 100, danger below 60, gold otherwise.
    static ColorRole colorFor(qint64 percent);
    static QString emojiFor(qint64 percent);

    ColorRole color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorRole m_color;
};

// One card per graded answer, in order: the question, "你的答案：", "正确答案：" when wrong,
// and the explanation.
class APP_EXPORT QuizAnswerReviewList : public QWidget {
    Q_OBJECT
public:
    explicit QuizAnswerReviewList(const QList<QuizAnswerDetail>& answers, QWidget* parent = nullptr);
};

// The like chip of a leaderboard row: a thumb and the count, in gold when the signed-in user
// has given the like. It shows what it is given: a tap changes nothing until the row is built
// again from the reloaded list.
class APP_EXPORT QuizLikeChip : public QAbstractButton {
    Q_OBJECT
public:
    QuizLikeChip(const QString& userName, qint64 likes, bool liked, QuizAction onLike, QWidget* parent = nullptr);
    bool isLiked() const { return m_liked; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_liked;
};

// One row of the monthly leaderboard on the standard card: the medal or rank, the name with
// the score and days, and the like chip, the row's only tap target.
class APP_EXPORT QuizLeaderboardTile : public Card {
    Q_OBJECT
public:
    QuizLeaderboardTile(int rankIndex, const QuizLeaderboardEntry& entry, QuizAction onLike,
                        QWidget* parent = nullptr);

    QuizLikeChip* likeChip() const { return m_chip; }
    // "🥇", "🥈", "🥉" for the first three rows, then the rank number.
    QString rankMark() const;

private:
    int m_rankIndex;
    QuizLikeChip* m_chip;
};

// A failure in place of a page's content: the message without a leading "Exception: ", and a
// gold "重试" that runs the retry action.
class APP_EXPORT QuizErrorView : public EmptyState {
    Q_OBJECT
public:
    QuizErrorView(const QString& message, QuizAction onRetry, QWidget* parent = nullptr);
    QPushButton* retryButton() const { return m_retry; }

private:
    QPushButton* m_retry;
};

// A question's category in small gold type on a gold tint.
class APP_EXPORT QuizCategoryTag : public Pill {
    Q_OBJECT
public:
    explicit QuizCategoryTag(const QString& category, QWidget* parent = nullptr);
};

// The thin gold bar over a question: (position + 1) / count of the width, sliding to a new
// share over `durationMs`.
class APP_EXPORT QuizProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit QuizProgressBar(int durationMs, QWidget* parent = nullptr);
    void setProgress(int position, int count);
    // Where the bar is heading (the share it shows once the slide has ended).
    qreal targetShare() const { return m_target; }
    QSize sizeHint() const override { return {0, 4}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation* m_slide;
    qreal m_share = 0;
    qreal m_target = 0;
};
