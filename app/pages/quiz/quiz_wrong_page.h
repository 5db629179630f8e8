#pragma once
// "/quiz/wrong", the wrong-answer book: 20 entries a page with each question's right answer,
// a review of the page on screen (the practice flow in review mode, pushed as a built page)
// and clearing the whole book. The page keeps only its page number; the entries live in
// quizWrongProvider, so a page seen before shows at once.
#include "app_export.h"
#include "navigation/router.h"
#include "models/quiz.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class AppBar;
class FilledActionButton;
class IconButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class Store;

class APP_EXPORT QuizWrongPage : public QWidget {
    Q_OBJECT
public:
    explicit QuizWrongPage(const PageContext& ctx, QWidget* parent = nullptr);

    // total / 20 rounded up, held between 1 and 999.
    static int pageCount(qint64 total);
    // "正确答案：C · 丙", or the stored answer when it names no option's letter.
    static QString rightAnswerText(const QuizQuestion& q);

    int currentPage() const { return m_page; }
    QWidget* currentPart() const;
    QWidget* loadingPart() const { return m_loading; }
    QWidget* errorPart() const { return m_errorHost; }
    QWidget* emptyPart() const { return m_empty; }
    QWidget* listPart() const { return m_listPart; }
    AppBar* appBar() const { return m_bar; }
    IconButton* clearButton() const { return m_clear; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* pageLabel() const { return m_pageText; }
    FilledActionButton* reviewButton() const { return m_review; }
    IconButton* previousButton() const { return m_prev; }
    IconButton* nextButton() const { return m_next; }
    // The entry cards on screen, in order.
    QList<QWidget*> cards() const;

private:
    void render();
    void setPage(int page);
    void showList(const QuizWrongList& book);
    QWidget* wrongCard(const QuizWrongItem& item, QWidget* parent) const;
    // Waits for the review to close, then reloads this page and the count whatever happened.
    static QCoro::Task<> reviewSteps(QPointer<QuizWrongPage> self, PageContext ctx, int page,
                                     QList<QuizQuestion> questions);
    static QCoro::Task<> confirmClearSteps(QPointer<QuizWrongPage> self, QPointer<Store> store);

    PageContext m_ctx;
    int m_page = 1;
    // Set when an empty page above the book's last led back to the last; cleared by the user's
    // own moves, so it happens once per move and never loops.
    bool m_steppedBack = false;
    std::optional<QuizWrongList> m_shown;
    QList<QuizQuestion> m_pageQuestions;

    AppBar* m_bar;
    IconButton* m_clear;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_errorHost;
    QWidget* m_empty;
    QWidget* m_listPart;
    QLabel* m_total;
    QLabel* m_pageText;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    FilledActionButton* m_review;
    IconButton* m_prev;
    IconButton* m_next;
};
