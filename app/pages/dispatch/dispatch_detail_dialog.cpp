/*
 * Lays out one dispatch matter as a dialog and runs the single read of its full record. The
 * constructor builds a scroll area with a replaceable record box and, beneath it, a tail column
 * that survives redraws. A subclass adds its heading and buttons, then calls start(), which draws
 * the card's data through the virtual renderRecord() and spawns fetchDetail(). Once the request
 * has ended, rerender() builds a new box from m_shown and m_fetching, the state the drawing
 * helpers read.
 */
#include "pages/dispatch/dispatch_detail_dialog.h"

#include "theme/app_theme.h"
#include "core/spawn.h"
#include "providers/dispatch_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/status_badge.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/fit_scroll_area.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/painted_text.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

StatusBadge* dispatchCategoryChip(const QString& category, int px, QWidget* parent)
{
    StatusBadge::Style style;
    style.fontSize = px;
    style.padding = QMargins(6, 2, 6, 2);
    style.radius = 4;
    auto* chip = new StatusBadge(DispatchReport::categoryLabel(category), dispatchCategoryColor(category), style, parent);
    chip->setObjectName(QStringLiteral("categoryChip"));
    chip->setAccessibleName(DispatchReport::categoryLabel(category));
    return chip;
}

void addDispatchProgress(QVBoxLayout* column, const QList<DispatchProgress>& lines, const QString& emptyText,
                         QWidget* parent)
{
    QLabel* heading = roleLabel(QStringLiteral("处理进度"), 13, "gold", parent, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("progressHeading"));
    column->addWidget(heading);
    if (lines.isEmpty()) {
        QLabel* none = roleLabel(emptyText, 12, "text2", parent);
        none->setObjectName(QStringLiteral("noProgress"));
        column->addWidget(none);
        return;
    }
    for (const DispatchProgress& line : lines) {
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("progressLine"));
        auto* col = new QVBoxLayout(row);
        col->setContentsMargins(0, 2, 0, 2);
        col->setSpacing(2);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(new PaintedText(TimeFmt::relative(line.createdAt), 10,
                                       PaletteColor(ColorRole::Text2).withOpacity(0.8), QFont::Normal, row));
        if (!line.name.isEmpty())
            top->addWidget(roleLabel(line.name, 10, "gold", row));
        top->addStretch(1);
        col->addLayout(top);
        QLabel* content = roleLabel(line.content, 12, "text", row);
        content->setWordWrap(true);
        col->addWidget(content);
        // With name "A" and content "B" the row reads as "A B"; without a name it is just "B",
        // with no leading space.
        row->setAccessibleName(line.name.isEmpty() ? line.content : line.name + QLatin1Char(' ') + line.content);
        column->addWidget(row);
    }
}

DispatchDetailDialog::DispatchDetailDialog(Store& store, DispatchReport card, QWidget* parent)
    : ModalDialog(QString(), parent), m_store(&store), m_shown(std::move(card))
{
    // Read from m_shown because `card` has already been moved from here.
    setTitle(m_shown.title);
    setMaximumPanelWidth(520);
    auto* scroll = new FitScrollArea(panel());
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setAccessibleName(QStringLiteral("事项详情"));
    auto* content = scroll->widget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    // Just a placeholder: renderRecord() cannot reach the subclass from this constructor, so the
    // first filled box comes from start().
    m_record = new QWidget(content);
    m_recordColumn = new QVBoxLayout(m_record);
    col->addWidget(m_record);
    m_tail = new QVBoxLayout;
    m_tail->setSpacing(8);
    col->addLayout(m_tail);
    // Room for the photos and the lines where the window has it; narrower windows still fit.
    col->addSpacerItem(new QSpacerItem(440, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    body()->addWidget(scroll, 1);
}

void DispatchDetailDialog::setHeading(QWidget* heading)
{
    // Index 0 puts it above the scroll area, which the constructor has already added.
    body()->insertWidget(0, heading);
}

void DispatchDetailDialog::addCloseButton()
{
    QPushButton* close = addButton(QStringLiteral("关闭"), [this] { dismiss(); });
    close->setObjectName(QStringLiteral("closeButton"));
    setCancelButton(close);
    close->setProperty("fg", AppPalette::roleName(ColorRole::Text2));
    setDefaultButton(close);
}

void DispatchDetailDialog::start()
{
    // Set before the first drawing, so that the spinner can appear in it. The call belongs in the
    // subclass's constructor, where the virtual renderRecord() resolves to the subclass's own.
    m_fetching = true;
    rerender();
    spawn(this, fetchDetail(m_shown.id));
}

void DispatchDetailDialog::rerender()
{
    // A new box each time: the old one may hold the widget whose signal asked for this.
    QWidget* old = m_record;
    m_record = new QWidget(old->parentWidget());
    m_record->setObjectName(QStringLiteral("detailRecord"));
    m_recordColumn = new QVBoxLayout(m_record);
    m_recordColumn->setContentsMargins(0, 0, 0, 0);
    m_recordColumn->setSpacing(8);
    renderRecord(m_recordColumn);
    // Replacing in position keeps the record above the tail; taking it out and adding it again
    // would put it at the bottom.
    if (auto* col = qobject_cast<QVBoxLayout*>(old->parentWidget()->layout()))
        delete col->replaceWidget(old, m_record); // the old box's layout item is ours to free
    discardWidget(old, this);
    // A child created under an already visible parent stays hidden until it is shown.
    m_record->show();
    // New widgets join the end of the focus chain, so the order has to be set again after every
    // swap.
    orderTabByLayout(panel());
}

void DispatchDetailDialog::addSpinnerIfWaiting(QVBoxLayout* column, QWidget* parent) const
{
    if (!m_fetching || !m_shown.progress.isEmpty())
        return;
    auto* spinner = new BusyIndicator(18, parent);
    spinner->setObjectName(QStringLiteral("detailSpinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
}

void DispatchDetailDialog::addDescription(QVBoxLayout* column, QWidget* parent) const
{
    if (m_shown.description.isEmpty())
        return;
    QLabel* description = roleLabel(m_shown.description, 13, "text", parent);
    description->setObjectName(QStringLiteral("detailDescription"));
    description->setWordWrap(true);
    column->addWidget(description);
}

void DispatchDetailDialog::addAssignee(QVBoxLayout* column, int px, QWidget* parent) const
{
    if (!m_shown.assigneeName)
        return;
    QLabel* assignee = roleLabel(QStringLiteral("跟进：") + *m_shown.assigneeName, px, "gold", parent, QFont::DemiBold);
    assignee->setObjectName(QStringLiteral("detailAssignee"));
    column->addWidget(assignee);
}

QCoro::Task<void> DispatchDetailDialog::fetchDetail(qint64 id)
{
    // The dialog may be destroyed while the request runs, so after the await no member is touched
    // before this pointer has been checked.
    QPointer<DispatchDetailDialog> self(this);
    DispatchService service = m_store->read(dispatchServiceProvider);
    std::optional<DispatchReport> fetched;
    try {
        fetched = co_await service.getDetail(id);
    } catch (const std::exception&) {
        // The card's record stays, without a message.
    }
    if (!self)
        co_return;
    // Cleared after a failure too; otherwise the redraw below would keep the spinner turning.
    m_fetching = false;
    if (fetched)
        m_shown = std::move(*fetched);
    // A closed dialog can still exist here; it keeps the fetched record but is not laid out again.
    if (!isClosed())
        rerender();
}

#include "moc_dispatch_detail_dialog.cpp"
