#pragma once
// What the quiz pages share beside the components: the scrolling column their lists and the
// question body sit in.
#include "app_export.h"

#include <QLayout>
#include <QList>
#include <QString>
#include <functional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

struct QuizScrollColumn {
    QScrollArea* scroll;
    QVBoxLayout* column; // 16 from the sides, 12 from the top and bottom
};
// A frameless vertical scroll area over the page's background, with a column as its content.
APP_EXPORT QuizScrollColumn quizScrollColumn(const QString& objectName, QWidget* parent);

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

