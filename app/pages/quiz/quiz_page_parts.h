#pragma once
// What the quiz pages share beside the components: the scrolling column their lists and the
// question body sit in.
#include "app_export.h"

#include <QLayout>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class QuizCategoryTag;
class QuizProgressBar;

struct QuizScrollColumn {
    QScrollArea* scroll;
    QVBoxLayout* column; // 16 from the sides, 12 from the top and bottom
};
// A frameless vertical scroll area over the page's background, with a column as its content.
APP_EXPORT QuizScrollColumn quizScrollColumn(const QString& objectName, QWidget* parent);

// A question on screen: the progress bar, the category and the position at the right, then a
// scrolling column with the question in a card and its option rows (lined up with the card).
struct QuizQuestionParts {
    QuizProgressBar* progress;
    QuizCategoryTag* category;
    QLabel* position;
    QLabel* questionText;
    QVBoxLayout* options;
    QVBoxLayout* column; // the scrolling column, for what goes below the options
};
// Adds the parts to `col`, a column of `host`; the bar slides over `progressMs`.
APP_EXPORT QuizQuestionParts addQuizQuestionParts(QVBoxLayout* col, QWidget* host, int progressMs);
// "2/5" (read as "第 2 题，共 5 题") for the question at `index` (from 0) of `count`.
APP_EXPORT void showQuizPosition(QLabel* label, int index, int count);

// The widgets of type T that `layout` holds directly, in order.
template<class T>
QList<T*> quizWidgetsIn(const QLayout* layout)
{
    QList<T*> out;
    for (int i = 0; i < layout->count(); ++i)
        if (auto* w = qobject_cast<T*>(layout->itemAt(i)->widget()))
            out << w;
    return out;
}

// Deletes what `column` holds (widgets later, as one of them may be running a handler).
APP_EXPORT void clearQuizColumn(QVBoxLayout* column);

// A centred busy indicator: a query's first load.
APP_EXPORT QWidget* quizLoadingPart(QWidget* parent);
// Where a failed query's error view goes; showQuizError puts a new one in for each failure.
APP_EXPORT QWidget* quizErrorHolder(QWidget* parent);
APP_EXPORT void showQuizError(QWidget* holder, const QString& message, std::function<void()> retry);

