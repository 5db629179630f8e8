/*
 * Takes its size hint from its content, asking the content's layout for the height at a given
 * width. Callers put their layout on widget(), which the constructor creates.
 */
#include "widgets/ui/fit_scroll_area.h"

#include <QEvent>
#include <QLayout>

FitScrollArea::FitScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    setWidget(content);
}

int FitScrollArea::heightForWidth(int w) const
{
    QWidget* content = widget();
    if (!content || !content->layout())
        return QScrollArea::sizeHint().height();
    return content->layout()->totalHeightForWidth(w);
}

QSize FitScrollArea::sizeHint() const
{
    const int w = widget() ? widget()->sizeHint().width() : 0;
    return {w, heightForWidth(w)};
}

bool FitScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // QScrollArea::setWidget makes the area an event filter of the content; updateGeometry has the
    // parent layout ask for the size hint again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
