/*
 * Builds the widget scaffolding of administration pages and dialogs, and turns typed text into
 * numbers. The builders return the view, layout or box that the caller goes on to fill or place,
 * while Qt's parent chain owns the widgets. Both parsers answer bad text with an empty optional,
 * so a typed 0 stays a real value.
 */
#include "pages/weather/weather_admin_parts.h"

#include "theme/app_theme.h"
#include "widgets/ui/async_view.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

AdminList addAdminList(QVBoxLayout* pageColumn, QWidget* page, const QString& name, int spacing)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    AdminList out;
    out.list = new QWidget;
    out.list->setObjectName(name + QStringLiteral("List"));
    out.rows = new QVBoxLayout(out.list);
    out.rows->setContentsMargins(12, 12, 12, 12);
    out.rows->setSpacing(spacing);
    scroll->setWidget(out.list);
    out.view = new AsyncView(scroll, page);
    out.view->setObjectName(name + QStringLiteral("ListView"));
    pageColumn->addWidget(out.view, 1);
    return out;
}

void clearRows(QVBoxLayout* rows)
{
    // takeAt(0) moves the remaining items up, so the loop ends at null. It also gives up
    // ownership, hence the delete of the item; the widget goes later, so a row may ask for this
    // from its own signal.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

QWidget* captionedField(const QString& caption, QWidget* field, int captionPx)
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* label = new QLabel(caption, box);
    label->setObjectName(QStringLiteral("caption"));
    label->setFont(appFont(captionPx));
    label->setProperty("fg", QStringLiteral("text2"));
    label->setBuddy(field);
    col->addWidget(label);
    col->addWidget(field);
    return box;
}

QVBoxLayout* addDialogFieldColumn(QVBoxLayout* dialogBody, int spacing, int width)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(width + 12); // room for the scroll bar
    auto* content = new QWidget;
    content->setFixedWidth(width);
    content->setProperty("transparentViewport", true); // the dialog's surface shows through
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    scroll->setWidget(content);
    dialogBody->addWidget(scroll);
    return col;
}

std::optional<double> typedReal(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> typedInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // "12.5" and numbers beyond 64 bits fail the conversion and give none.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}
