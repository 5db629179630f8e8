/*
 * Building blocks the quiz pages put together: a scrolling column, the body of a question, and the
 * busy and error parts of a query. The functions create widgets under the parent they are given
 * and hand back plain pointers, so ownership stays with Qt's parent tree. Pages refill their
 * columns through clearQuizColumn, and showQuizError uses it too, to replace the view from an
 * earlier failure.
 */
#include "pages/quiz/quiz_page_parts.h"

#include "theme/app_styles.h"
#include "widgets/quiz/quiz_components.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/card.h"
#include "widgets/ui/role_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QScrollArea>
#include <QVBoxLayout>

QuizScrollColumn quizScrollColumn(const QString& objectName, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    // The content follows the viewport's width. With the horizontal bar off, long labels have to
    // wrap to be read in full.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setProperty("transparentViewport", true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    // Set last, when the content already has its layout; a QScrollArea may not show a widget whose
    // layout is added afterwards.
    scroll->setWidget(content);
    return {scroll, column};
}

QuizQuestionParts addQuizQuestionParts(QVBoxLayout* col, QWidget* host, int progressMs)
{
    QuizQuestionParts parts{};
    parts.progress = new QuizProgressBar(progressMs, host);
    col->addWidget(parts.progress);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(16, 12, 16, 0);
    parts.category = new QuizCategoryTag(QString(), host);
    strip->addWidget(parts.category, 0, Qt::AlignVCenter);
    strip->addStretch(1);
    parts.position = roleLabel(QString(), 14, "text2", host, QFont::DemiBold);
    parts.position->setObjectName(QStringLiteral("quizPosition"));
    strip->addWidget(parts.position);
    col->addLayout(strip);

    const QuizScrollColumn area = quizScrollColumn(QStringLiteral("quizQuestionScroll"), host);
    Card::Style questionStyle;
    questionStyle.padding = 18;
    // The column's parent widget is the scroll area's content, so the card is a child of what
    // scrolls and not of `host`.
    auto* questionCard = new Card(questionStyle, area.column->parentWidget());
    parts.questionText = roleLabel(QString(), 17, "text", questionCard, QFont::DemiBold);
    parts.questionText->setObjectName(QStringLiteral("quizQuestionText"));
    parts.questionText->setWordWrap(true);
    parts.questionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    questionCard->body()->addWidget(parts.questionText);
    area.column->addWidget(questionCard);
    area.column->addSpacing(6);
    // This layout starts empty and stays in its place between the card and whatever is later added
    // to `column`, so the option rows can be replaced without touching the rest.
    parts.options = new QVBoxLayout;
    parts.options->setSpacing(0);
    // Lined up with the question card's box, inside the room its shadows take.
    const QMargins shadow = AppStyles::card().shadowExtent();
    parts.options->setContentsMargins(shadow.left(), 0, shadow.right(), 0);
    area.column->addLayout(parts.options);
    col->addWidget(area.scroll, 1);
    parts.column = area.column;
    return parts;
}

void showQuizPosition(QLabel* label, int index, int count)
{
    label->setText(QStringLiteral("%1/%2").arg(index + 1).arg(count));
    label->setAccessibleName(QStringLiteral("第 %1 题，共 %2 题").arg(index + 1).arg(count));
}

// takeAt hands the item over to the caller, so the loop ends when the column is empty, and the
// column itself can be filled again at once. Nested layouts are searched one level deep: a widget
// placed in a layout inside a nested layout would not be reached.
void clearQuizColumn(QVBoxLayout* column)
{
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater takes effect only back in the event loop. Without hiding, the old
            // widgets would stay visible over the new ones until then.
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
        // For a widget this frees just the layout's wrapper, as the widget itself goes through
        // deleteLater. For a nested layout the item is the layout itself, which has been emptied
        // above.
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
    // The cast is unchecked, so `holder` must come from quizErrorHolder or have a QVBoxLayout of
    // its own. Clearing first keeps a second failure from stacking its view under the first.
    auto* col = static_cast<QVBoxLayout*>(holder->layout());
    clearQuizColumn(col);
    col->addWidget(new QuizErrorView(message, std::move(retry), holder));
}
