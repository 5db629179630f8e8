#include "pages/quiz/quiz_page_parts.h"

#include "widgets/quiz/quiz_components.h"
#include "widgets/ui/busy_indicator.h"

#include <QLayoutItem>
#include <QScrollArea>
#include <QVBoxLayout>

QuizScrollColumn quizScrollColumn(const QString& objectName, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setProperty("transparentViewport", true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    scroll->setWidget(content);
    return {scroll, column};
}

void clearQuizColumn(QVBoxLayout* column)
{
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (QWidget* w = child->widget()) {
                    w->hide();
                    w->deleteLater();
                }
                delete child;
            }
        }
        delete item;
    }
}

QWidget* quizLoadingPart(QWidget* parent)
{
    auto* part = new QWidget(parent);
    auto* col = new QVBoxLayout(part);
    col->addStretch(1);
    col->addWidget(new BusyIndicator(32, part), 0, Qt::AlignHCenter);
    col->addStretch(1);
    return part;
}

QWidget* quizErrorHolder(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    return holder;
}

void showQuizError(QWidget* holder, const QString& message, std::function<void()> retry)
{
    auto* col = static_cast<QVBoxLayout*>(holder->layout());
    clearQuizColumn(col);
    col->addWidget(new QuizErrorView(message, std::move(retry), holder));
}
