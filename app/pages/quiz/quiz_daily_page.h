#pragma once
// Today's quiz: one set of questions a day, answered one at a time, submitted once and then
// shown graded. QuizDailyView is the body of "/quiz/daily" and the first tab of "/admin/quiz";
// it keeps the question on screen, the chosen letters and the submitting flag for as long as
// it lives (nothing is saved), and always offers the practice set and the wrong-answer book.
#include "app_export.h"
#include "navigation/router.h"
#include "models/quiz.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class FilledActionButton;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class QuizCategoryTag;
class QuizOptionTile;
class QuizProgressBar;
class Store;

class APP_EXPORT QuizDailyView : public QWidget {
    Q_OBJECT
public:
    // `onLeaderboard` runs on "查看排行榜".
    QuizDailyView(const PageContext& ctx, std::function<void()> onLeaderboard, QWidget* parent = nullptr);

    // "第 1, 3 题尚未作答，确定提交吗？" for the numbers (from 1) of the unanswered questions.
    static QString unansweredText(const QList<int>& numbers);

    int currentIndex() const { return m_index; }
    const QList<std::optional<QString>>& answers() const { return m_answers; }
    bool isSubmitting() const { return m_submitting; }
    const QString& sheetKey() const { return m_sheetKey; }

    // What is on screen now: busy, error, empty, the question flow or the review.
    QWidget* currentPart() const;
    QWidget* flowPart() const { return m_flow; }
    QWidget* reviewPart() const { return m_review; }
    QWidget* emptyPart() const { return m_empty; }
    QWidget* errorPart() const { return m_errorHost; }
    QuizProgressBar* progressBar() const { return m_progress; }
    QLabel* positionLabel() const { return m_position; }
    QList<QuizOptionTile*> optionTiles() const;
    QPushButton* previousButton() const { return m_prev; }
    QPushButton* nextButton() const { return m_next; }
    FilledActionButton* submitButton() const { return m_submit; }
    QPushButton* practiceEntry() const { return m_practice; }
    QPushButton* wrongBookEntry() const { return m_wrongBook; }

private:
    void render();
    void showError(const QString& message);
    void showFlow(const QList<QuizQuestion>& questions);
    void showReview(const QuizResult& result);
    void choose(const QString& letter);
    void goTo(int index);
    // Asks about unanswered questions first; "确定提交" or no gaps sends the sheet.
    static QCoro::Task<> handleSubmitSteps(QPointer<QuizDailyView> self, Store* store);
    // The success's invalidations happen even when the view has gone meanwhile; its own
    // state waits for the guard.
    static QCoro::Task<> doSubmitSteps(QPointer<QuizDailyView> self, Store* store, QList<QuizSheetAnswer> sheet);

    PageContext m_ctx;
    std::function<void()> m_onLeaderboard;
    int m_index = 0;
    QList<std::optional<QString>> m_answers;
    bool m_submitting = false;
    QList<QuizQuestion> m_questions; // the set on screen
    // The answer sheet's Idempotency-Key: kept over retries after a lost answer, dropped once the
    // server has answered (graded or refused) and when another set is shown.
    QString m_sheetKey;
    QString m_shownQuestion;         // what the option rows were built for
    std::optional<QuizResult> m_shownResult;

    QPushButton* m_practice;
    QPushButton* m_wrongBook;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_errorHost;
    QWidget* m_empty;
    QWidget* m_flow;
    QuizProgressBar* m_progress;
    QuizCategoryTag* m_category;
    QLabel* m_position;
    QLabel* m_questionText;
    QVBoxLayout* m_options;
    QPushButton* m_prev;
    QPushButton* m_next;
    FilledActionButton* m_submit;
    QWidget* m_review;
    QVBoxLayout* m_reviewColumn;
};

// "/quiz/daily": today's quiz under "每日一测"; "查看排行榜" opens the leaderboard on top.
class APP_EXPORT QuizDailyPage : public QWidget {
    Q_OBJECT
public:
    explicit QuizDailyPage(const PageContext& ctx, QWidget* parent = nullptr);
    QuizDailyView* view() const { return m_view; }

private:
    QuizDailyView* m_view;
};
