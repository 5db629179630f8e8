#pragma once
// A set of questions taken one at a time, each marked right or wrong on the spot against the
// question's own answer, then sent whole for the server's grading. Practice draws ten
// questions of the bank (of one category, or any); review takes the questions the
// wrong-answer book hands over. The set, the answers and the grade live only as long as the
// page.
#include "app_export.h"
#include "navigation/router.h"
#include "models/quiz.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppBar;
class FilledActionButton;
class FormSubmit;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class QuizCategoryTag;
class QuizOptionTile;
class QuizProgressBar;
class Store;

enum class QuizFlowMode { Practice, Review };

class APP_EXPORT QuizFlowPage : public QWidget {
    Q_OBJECT
public:
    // "/quiz/practice": practice of the query's "category" (absent or empty: any).
    explicit QuizFlowPage(const PageContext& ctx, QWidget* parent = nullptr);
    // `questions` is the review's set (none: empty); `category` serves practice only.
    QuizFlowPage(const PageContext& ctx, QuizFlowMode mode, std::optional<QString> category,
                 std::optional<QList<QuizQuestion>> questions, QWidget* parent = nullptr);

    // The category, or "随机练习"; "错题复习" in review.
    static QString titleFor(QuizFlowMode mode, const std::optional<QString>& category);

    QuizFlowMode mode() const { return m_mode; }
    bool isPractice() const { return m_mode == QuizFlowMode::Practice; }
    int currentIndex() const { return m_index; }
    bool isAnswered() const { return m_answered; }
    bool isSubmitting() const { return m_submitting; }
    const QList<std::optional<QString>>& answers() const { return m_answers; }
    const std::optional<QuizGradeResult>& grade() const { return m_grade; }

    // What is on screen now: busy, error, the question or the result.
    QWidget* currentPart() const;
    QWidget* loadingPart() const { return m_loadingPart; }
    QWidget* errorPart() const { return m_errorHost; }
    QWidget* questionPart() const { return m_questionPart; }
    QWidget* resultPart() const { return m_resultPart; }
    AppBar* appBar() const { return m_bar; }
    QuizProgressBar* progressBar() const { return m_progress; }
    QLabel* positionLabel() const { return m_position; }
    QList<QuizOptionTile*> optionTiles() const;
    QWidget* feedbackBox() const { return m_feedback; }
    QLabel* hintLabel() const { return m_hint; }
    FilledActionButton* nextButton() const { return m_next; }

    // Starts loading the set again (the start, "重试", "再来一组").
    void load();

private:
    QCoro::Task<> sendSheet();
    void render();
    void renderQuestion();
    void renderFeedback(const QuizQuestion& q);
    void renderResult();
    void choose(const QString& letter);
    void next();
    // The late answer of a closed page, or of a load started again, changes nothing.
    static QCoro::Task<> loadSteps(QPointer<QuizFlowPage> self, Store* store, quint64 generation);
    // A success's invalidations happen even when the page has gone meanwhile; the grade and
    // the button wait for the guard.
    static QCoro::Task<> submitSteps(QPointer<QuizFlowPage> self, QPointer<Store> store, QuizFlowMode mode,
                                     QList<QuizSheetAnswer> sheet);

    PageContext m_ctx;
    QuizFlowMode m_mode;
    std::optional<QString> m_category;
    std::optional<QList<QuizQuestion>> m_handedOver;

    bool m_loading = true;
    std::optional<QString> m_error;
    QList<QuizQuestion> m_questions;
    QList<std::optional<QString>> m_answers;
    int m_index = 0;
    bool m_answered = false;
    bool m_submitting = false;
    std::optional<QuizGradeResult> m_grade;
    quint64 m_loadGeneration = 0;
    int m_shownIndex = -1;  // the question the option rows were built for
    bool m_shownAnswered = false;
    bool m_resultShown = false;

    AppBar* m_bar;
    QStackedLayout* m_stack;
    QWidget* m_loadingPart;
    QWidget* m_errorHost;
    QWidget* m_questionPart;
    QuizProgressBar* m_progress;
    QuizCategoryTag* m_categoryTag;
    QLabel* m_position;
    QLabel* m_questionText;
    QVBoxLayout* m_options;
    QWidget* m_feedback;
    QVBoxLayout* m_feedbackColumn;
    QLabel* m_hint;
    FilledActionButton* m_next;
    QWidget* m_resultPart;
    QVBoxLayout* m_resultColumn;
    FormSubmit* m_formSubmit = nullptr;
};
