/*
 * Draws a small pill from a label and a palette colour, and maps status codes to such colours. The
 * mapping functions pass a table of code lists to one shared lookup, and their result is what a
 * caller hands to the badge constructor. The badge keeps the colour unresolved until it paints,
 * while its size follows from the label, font and padding alone. The first badge built also
 * registers an accessibility factory, through which screen readers get the label as the widget's
 * name.
 */
#include "widgets/status_badge.h"

#include "theme/app_theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <initializer_list>
#include <utility>

namespace {

// Screen readers read a badge as the text it shows.
class BadgeAccessible : public QAccessibleWidget {
public:
    explicit BadgeAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        // Only the name is answered here; description, value and the other text kinds keep the
        // base class's answers. The cast holds because the factory below creates this interface
        // for StatusBadge objects alone.
        if (t == QAccessible::Name)
            return static_cast<StatusBadge*>(widget())->label();
        return QAccessibleWidget::text(t);
    }
};

// Qt calls this with the object's class name and then those of its base classes, so a subclass of
// StatusBadge is served too. Null tells Qt that this factory does not handle the class, and the
// search goes on.
QAccessibleInterface* badgeAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("StatusBadge") && object && object->isWidgetType())
        return new BadgeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

using Row = std::pair<std::initializer_list<const char16_t*>, PaletteColor>;

// First row holding the code wins; no row gives the secondary text colour.
PaletteColor lookup(const QString& code, std::initializer_list<Row> rows)
{
    // Comparison is by whole string, so a comma-joined list of codes matches no single code. Codes
    // within a row share its colour, and a code repeated in a later row would never be reached.
    for (const Row& row : rows)
        for (const char16_t* value : row.first)
            if (code == QStringView(value))
                return row.second;
    return ColorRole::Text2;
}

} // namespace

StatusBadge::StatusBadge(const QString& label, const PaletteColor& color, QWidget* parent)
    : StatusBadge(label, color, Style{}, parent)
{
}

StatusBadge::StatusBadge(const QString& label, const PaletteColor& color, const Style& style,
                         QWidget* parent)
    : QWidget(parent), label_(label), color_(color), style_(style)
{
    // A function-local static runs its initialiser once per process, so the first badge installs
    // the factory and later ones skip it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(badgeAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("statusBadge"));
    setAccessibleName(label_);
    // With a fixed policy in both directions a layout gives the pill exactly its sizeHint and does
    // not stretch it across a card.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont StatusBadge::labelFont() const
{
    // The font size is rounded to a whole number and kept at 1 or more: 11.5 becomes 12, and 0
    // becomes 1. Measuring and painting both use this font, so the text fits the size asked for.
    return appFont(qMax(1, qRound(style_.fontSize)), QFont::DemiBold);
}

QSize StatusBadge::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    // The default padding adds 16 to the text's width and 6 to its height.
    return {fm.horizontalAdvance(label_) + style_.padding.left() + style_.padding.right(),
            fm.height() + style_.padding.top() + style_.padding.bottom()};
}

QSize StatusBadge::minimumSizeHint() const
{
    return sizeHint();
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    // Resolved on each paint, not stored, so that a role picks up the current palette.
    const QColor base = color_.resolve();
    // The colour's own opacity is replaced, not multiplied: a translucent colour still gives
    // exactly 10 % and 25 %.
    QColor fill = base;
    fill.setAlphaF(0.1);
    QColor border = base;
    border.setAlphaF(0.25);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so the half-pixel inset puts the border on whole
    // pixels inside the widget. A 60 by 20 pill gives a box of 59 by 19, and the default radius of
    // 10 is cut to 9.5, which makes the ends full half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = qMin(style_.radius, qMin(box.width(), box.height()) / 2);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);

    painter.setPen(base);
    painter.setFont(labelFont());
    painter.drawText(rect().marginsRemoved(style_.padding), Qt::AlignCenter, label_);
}

PaletteColor machineryStatusColor(const QString& code)
{
    return lookup(code, {{{u"pending"}, ColorRole::Warning},
                         {{u"assigned", u"in_progress"}, ColorRole::Blue},
                         {{u"completed", u"early_completed"}, ColorRole::Success}});
}

// "completed" shares the warning colour with the pending codes here, whereas the machinery table
// gives it the success colour.
PaletteColor externalOrderStatusColor(const QString& code)
{
    return lookup(code, {{{u"pending_accept", u"pending_quote", u"pending_approval", u"completed"},
                          ColorRole::Warning},
                         {{u"approved", u"repairing"}, ColorRole::Info},
                         {{u"accepted", u"repaired"}, ColorRole::Success},
                         {{u"rejected", u"cancelled"}, ColorRole::Danger}});
}

// "completed" is still a warning and only "verified" counts as success: the lookup passes the
// first two rows and stops at the third.
PaletteColor hazardStatusColor(const QString& code)
{
    return lookup(code, {{{u"reported", u"assigned"}, ColorRole::Warning},
                         {{u"rectifying"}, ColorRole::Info},
                         {{u"completed"}, ColorRole::Warning},
                         {{u"verified"}, ColorRole::Success}});
}

// The keys are the stored Chinese words themselves, so a translated or reworded severity falls
// through to the secondary text colour.
PaletteColor hazardSeverityColor(const QString& severity)
{
    return lookup(severity, {{{u"低"}, ColorRole::Success},
                             {{u"一般"}, ColorRole::Warning},
                             {{u"高", u"紧急"}, ColorRole::Danger}});
}

PaletteColor assessmentStatusColor(const QString& code)
{
    return lookup(code, {{{u"pending"}, ColorRole::Warning},
                         {{u"approved"}, ColorRole::Success},
                         {{u"rejected"}, ColorRole::Danger}});
}

PaletteColor assessmentTypeColor(const QString& type)
{
    return lookup(type, {{{u"通报"}, ColorRole::Warning}});
}

// Only this one type has a longer display text; other types, the empty one included, are returned
// as they are.
QString assessmentTypeLabel(const QString& type)
{
    return type == u"通报" ? QStringLiteral("考核通报") : type;
}

PaletteColor partsRequisitionStatusColor(const QString& code)
{
    return lookup(code, {{{u"pending"}, ColorRole::Warning},
                         {{u"completed"}, ColorRole::Success},
                         {{u"rejected"}, ColorRole::Danger}});
}

// The entries given as QColor are fixed and stay the same when the palette changes, while the
// ColorRole entries follow it.
PaletteColor photoSourceColor(const QString& sourceType)
{
    const QColor purple(0x8B, 0x5C, 0xF6);
    return lookup(sourceType, {{{u"repair", u"external"}, ColorRole::Danger},
                               {{u"inspection"}, ColorRole::Success},
                               {{u"hazard_before", u"hazard_after"}, ColorRole::Warning},
                               {{u"assessment"}, QColor(0xD4, 0xA0, 0x17)},
                               {{u"vehicle"}, QColor(0x5B, 0x8D, 0xEF)},
                               {{u"progress", u"ext_progress", u"quote_damage", u"quote_new"}, purple},
                               {{u"machinery"}, QColor(0xE0, 0x7B, 0x3C)}});
}

#include "moc_status_badge.cpp"
