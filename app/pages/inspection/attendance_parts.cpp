/*
 * Builds the symbol drop-down and the history block, whose table is redrawn from a store entry
 * keyed by month. pickMonth() changes the month, watch() moves the subscription to it, and
 * render() turns the entry's state into a loading view, an error or a newly built table. A change
 * of the store entry comes back through the callback that watch() registered and ends in render()
 * as well. The owner's cell callback supplies what follows the date in each row, so the block
 * itself knows only dates, column widths and the mark for today.
 */
#include "pages/inspection/attendance_parts.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "widgets/month_picker.h"
#include "widgets/picker_chip.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One row of the history table; today's is tinted gold at 6 %.
class AttendanceHistoryRow : public QWidget {
public:
    AttendanceHistoryRow(bool today, QWidget* parent) : QWidget(parent), m_today(today)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(8);
    }
    // The cast holds because the constructor installs a QHBoxLayout; replacing the layout type
    // means changing this too.
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }
    // A cell of fixed width, or (0) one of those sharing the rest.
    void addCell(QWidget* cell, int width)
    {
        if (width > 0) {
            cell->setFixedWidth(width);
            row()->addWidget(cell);
        } else {
            row()->addWidget(cell, 1);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_today) {
            QColor fill = AppColors::gold();
            fill.setAlphaF(0.06);
            p.fillRect(rect(), fill);
        }
        // The separator runs through the middle of the last pixel row: in a row 32 high it lies at
        // y 31.5. At y 32 it would fall outside the widget and be clipped.
        QColor line = AppColors::border();
        line.setAlphaF(0.4);
        p.setPen(line);
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }

private:
    bool m_today;
};

} // namespace

QComboBox* makeAttendanceSymbolCombo(QWidget* parent, std::function<void(const QString&)> chosen)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("symbolCombo"));
    box->setAccessibleName(QStringLiteral("考勤符号"));
    box->setPlaceholderText(QStringLiteral("请选择"));
    box->setMinimumHeight(40);
    // activated fires only for a choice made by the user, so setting the index from code does not
    // reach `chosen`. The symbol is read from the item data, because the empty symbol is displayed
    // as "请选择".
    QObject::connect(box, &QComboBox::activated, box, [box, chosen = std::move(chosen)](int index) {
        if (index >= 0)
            chosen(box->itemData(index).toString());
    });
    return box;
}

void fillAttendanceSymbols(QComboBox* box, const QString& current)
{
    // Clearing, adding the first item and setting the index would each emit index changes; the
    // blocker holds them back until the function returns.
    const QSignalBlocker block(box);
    box->clear();
    QStringList symbols = attendanceSymbols();
    if (!symbols.contains(current))
        symbols << current;
    for (const QString& symbol : symbols) {
        box->addItem(symbol.isEmpty() ? QStringLiteral("请选择") : symbol, symbol);
        const int i = box->count() - 1;
        // The colour is stored already resolved, so an entry keeps it until the next fill.
        box->setItemData(i, attendanceSymbolColor(symbol).resolve(), Qt::ForegroundRole);
        box->setItemData(i, appFont(14, QFont::DemiBold), Qt::FontRole);
    }
    // The lookup goes by item data, not by the visible text. It finds an entry even for an
    // unlisted symbol, since that one was appended above.
    box->setCurrentIndex(box->findData(current));
}

AttendanceHistory::AttendanceHistory(Store& store, int dateWidth, QList<Column> columns, int todayWeight,
                                     CellsOf cells, QWidget* parent)
    : QWidget(parent), m_store(store), m_dateWidth(dateWidth), m_columns(std::move(columns)),
      m_todayWeight(todayWeight), m_cells(std::move(cells)), m_month(monthText(Clock::now().date()))
{
    setObjectName(QStringLiteral("historySection"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new IconView(QStringLiteral("history"), 20, ColorRole::Gold, this));
    header->addWidget(roleLabel(QStringLiteral("历史记录"), 15, "text", this, QFont::DemiBold));
    header->addStretch(1);
    m_monthChip = new PickerChip(QString(), m_month, this);
    m_monthChip->setObjectName(QStringLiteral("historyMonthChip"));
    m_monthChip->setCaption(QStringLiteral("历史月份"));
    connect(m_monthChip, &QPushButton::clicked, this, [this] { spawn(this, pickMonth()); });
    header->addWidget(m_monthChip);
    col->addLayout(header);
    m_view = new AsyncView(nullptr, this);
    m_view->setObjectName(QStringLiteral("historyView"));
    m_view->setMinimumHeight(64);
    col->addWidget(m_view);
    // Must come last: it renders at once, and render() uses both the chip and the view.
    watch();
}

QString AttendanceHistory::dateText(const QString& date)
{
    // Drops the five characters "yyyy-". A shorter text such as "2026-3-5" (eight characters) is
    // returned whole.
    return date.size() >= 10 ? date.mid(5) : date;
}

QWidget* AttendanceHistory::leftAligned(QWidget* content, QWidget* row)
{
    // The content sits at index 0 and the stretch at index 1; buildTable() relies on this when it
    // inserts the badge for today.
    auto* cell = new QWidget(row);
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    content->setParent(cell);
    line->addWidget(content);
    line->addStretch(1);
    return cell;
}

QCoro::Task<void> AttendanceHistory::pickMonth()
{
    // The block may be destroyed while the picker is open, so no member is touched after the wait
    // until this pointer has been checked. Without a picked month the shown one stays as it is.
    QPointer<AttendanceHistory> self(this);
    const std::optional<QString> picked = co_await showMonthPicker(this, monthStartOf(m_month));
    if (!self || !picked)
        co_return;
    m_month = *picked;
    // A month that failed to load is asked for again.
    if (m_store.read(myAttendanceHistoryProvider(m_month)).hasError())
        m_store.invalidate(myAttendanceHistoryProvider(m_month));
    watch();
}

void AttendanceHistory::reload()
{
    // Nothing is drawn here; the redraw comes through the callback registered in watch().
    m_store.invalidate(myAttendanceHistoryProvider(m_month));
}

void AttendanceHistory::watch()
{
    // On the first call no month is watched yet and there is nothing to release. Going from
    // "2026-03" to "2026-02" releases March before February is watched, so a late answer for March
    // no longer triggers a redraw.
    if (!m_watchedMonth.isEmpty() && m_watchedMonth != m_month)
        m_store.unwatch(myAttendanceHistoryProvider(m_watchedMonth), this);
    m_watchedMonth = m_month;
    m_store.watch(myAttendanceHistoryProvider(m_month), this, [this] { render(); });
    // The callback covers later changes; this call shows the state the entry has now.
    render();
}

void AttendanceHistory::render()
{
    // Set before the state is looked at, so the chip names the chosen month while it loads and
    // when it fails.
    m_monthChip->setChipText(m_month);
    const auto& q = m_store.read(myAttendanceHistoryProvider(m_month));
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
        return;
    }
    m_view->setContent(buildTable(q.value()));
    m_view->showData();
}

// The list is taken by value because it is sorted here, which must not reorder the records held by
// the store. The sort is stable: records with the same date keep the order in which they came.
QWidget* AttendanceHistory::buildTable(QList<AttendanceRecord> records)
{
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("historyTable"));
    auto* col = new QVBoxLayout(table);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (records.isEmpty()) {
        auto* empty = roleLabel(QStringLiteral("暂无记录"), 14, "text2", table);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(48);
        col->addWidget(empty);
        return table;
    }
    // Newest first; the date texts compare as text.
    std::stable_sort(records.begin(), records.end(), [](const AttendanceRecord& a, const AttendanceRecord& b) {
        return a.attendanceDate > b.attendanceDate;
    });
    auto* header = new AttendanceHistoryRow(false, table);
    header->setObjectName(QStringLiteral("historyHeader"));
    // The header uses the same widths and the same addCell() as the rows, which is what lines the
    // columns up.
    header->addCell(roleLabel(QStringLiteral("日期"), 13, "text2", header, QFont::DemiBold), m_dateWidth);
    for (const Column& c : m_columns)
        header->addCell(roleLabel(c.head, 13, "text2", header, QFont::DemiBold), c.width);
    col->addWidget(header);

    // Taken once, so that all rows are compared with the same day. The comparison is on the whole
    // text: only a date written exactly as "yyyy-MM-dd" can match.
    const QString today = Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    for (int i = 0; i < records.size(); ++i) {
        const AttendanceRecord& r = records[i];
        const bool isToday = r.attendanceDate == today;
        auto* row = new AttendanceHistoryRow(isToday, table);
        // Numbered after the sort, so row 0 is the newest record.
        row->setObjectName(QStringLiteral("historyRow_%1").arg(i));
        row->setProperty("today", isToday);

        auto* date = roleLabel(dateText(r.attendanceDate), 13, isToday ? "gold" : "text", row,
                               isToday ? m_todayWeight : QFont::Normal);
        date->setObjectName(QStringLiteral("date"));
        QWidget* dateCell = leftAligned(date, row);
        if (isToday) {
            auto* badge = new Pill(QStringLiteral("今天"), ColorRole::Gold, Pill::Kind::Tinted, dateCell);
            badge->setObjectName(QStringLiteral("todayBadge"));
            badge->setFontPixelSize(10);
            // Index 1 places the badge between the date and the stretch, so both stay together at
            // the left.
            static_cast<QHBoxLayout*>(dateCell->layout())->insertWidget(1, badge);
        }
        row->addCell(dateCell, m_dateWidth);
        // The row's accessible name is gathered along with its cells: the date, "今天" where it
        // applies, then each cell's own text, joined by spaces.
        QStringList spoken{date->text()};
        if (isToday)
            spoken << QStringLiteral("今天");
        const QList<Cell> cells = m_cells(r, row);
        for (int c = 0; c < cells.size(); ++c) {
            // A cell beyond the last column gets width 0 and shares the remaining room.
            row->addCell(cells[c].widget, c < m_columns.size() ? m_columns[c].width : 0);
            spoken << cells[c].spoken;
        }
        row->setAccessibleName(spoken.join(QLatin1Char(' ')));
        col->addWidget(row);
    }
    // Rows keep their height when the block is given more room than they need.
    col->addStretch(1);
    return table;
}

#include "moc_attendance_parts.cpp"
