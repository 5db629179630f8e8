/*
 * Finds dispatched applications by date, number and vehicle type, lists them in a table and
 * downloads a spreadsheet for the same filters. query() sends the two dates to the service and
 * narrows the answer locally with dispatchExportRows(); renderResults() then fills the model, fits
 * the table's height and reveals the result area. exportXlsx() does not read the table: it sends
 * all four filters to the download service. renderTypes() keeps the type box in step with the
 * fleet. The page may be destroyed while a coroutine waits, so each one checks a QPointer before
 * touching the page again.
 */
#include "pages/machinery/dispatch_export_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/machinery/machinery_form_parts.h"
#include "pages/machinery/machinery_page_parts.h"
#include "providers/machinery_provider.h"
#include "providers/repair_provider.h"
#include "services/download_service.h"
#include "state/store.h"
#include "utils/money.h"
#include "utils/time_fmt.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// The painters, the size hints and DispatchExportTable::fitRows() share these heights; the table's
// fixed height only matches its contents while they agree.
constexpr int kExportRowHeight = 36;
constexpr int kExportHeaderHeight = 36;
constexpr int kExportCellPad = 10;
// Must stay the position of the cost in both exportCell() and DispatchExportModel::headings(), as
// data() colours this column differently.
constexpr int kExportCostColumn = 10;

// The short accent bar before a section's title.
class ExportSectionBar : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {4, 16}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::gold());
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

// The label is handed back through `title` so that a caller can change its text later, as the
// result heading does with its row count.
QWidget* exportSectionTitle(QLabel*& title, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    auto* bar = new ExportSectionBar(row);
    bar->setFixedSize(4, 16);
    layout->addWidget(bar);
    title = new QLabel(text, row);
    title->setFont(appFont(16, QFont::DemiBold));
    title->setProperty("fg", QStringLiteral("text"));
    layout->addWidget(title, 1);
    return row;
}

// Reads a schedule text with either a blank or a "T" between date and time: "2024-05-01 08:30"
// becomes "2024-05-01T08:30" before parsing. Empty or unreadable text gives nullopt, which
// dispatchExportDuration() turns into "-".
std::optional<QDateTime> exportDateTime(const QString& text)
{
    QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        t[blank] = QLatin1Char('T');
    const QDateTime at = QDateTime::fromString(t, Qt::ISODate);
    // A text without a hyphen is refused even where Qt could make a date of it.
    if (!at.isValid() || t.indexOf(QLatin1Char('-')) < 0)
        return std::nullopt;
    return at;
}

// The case numbers are the column order and must match headings() entry for entry. The table shows
// and measures exactly this text, so a change here also changes the column widths.
QString exportCell(const MachineryApplication& a, int column)
{
    switch (column) {
    case 0: return TimeFmt::dateOnly(a.scheduledStart);
    case 1: return a.applicantDept;
    case 2: return a.feeProviderLabel();
    case 3: return a.applicantName;
    case 4: return a.vehicleType;
    case 5: return a.assignedPlate.value_or(QStringLiteral("-"));
    case 6: return a.driverName.value_or(QStringLiteral("-"));
    case 7: return a.workLocation;
    case 8: return a.scheduledStart + QStringLiteral(" ~ ") + a.scheduledEnd;
    case 9: return dispatchExportDuration(a) + QLatin1Char('h');
    // Only a missing cost becomes "-"; a recorded cost of 0 is still shown as an amount.
    case 10: return a.totalCost ? QStringLiteral("¥") + Money::plain(*a.totalCost) : QStringLiteral("-");
    case 11: return a.statusLabel();
    default: return {};
    }
}

class ExportHeaderView : public QHeaderView {
public:
    ExportHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), kExportHeaderHeight}; }

protected:
    void paintSection(QPainter* p, const QRect& rect, int section) const override
    {
        p->save();
        p->fillRect(rect, AppColors::surface2());
        p->setPen(QPen(AppColors::border(), 0.5));
        // bottom() is the last pixel row inside the rectangle, not its edge. For a section 36 high
        // starting at 0 it is 35, so a 0.5 wide line centred on 35.75 covers 35.5 to 36 and stays
        // inside the section. The right border works the same way, and the cell delegate repeats
        // both so that header and cells line up.
        p->drawLine(QPointF(rect.left(), rect.bottom() + 0.75), QPointF(rect.right() + 1, rect.bottom() + 0.75));
        p->drawLine(QPointF(rect.right() + 0.75, rect.top()), QPointF(rect.right() + 0.75, rect.bottom() + 1));
        p->setFont(appFont(12, QFont::DemiBold));
        p->setPen(AppColors::text2());
        p->drawText(rect.adjusted(kExportCellPad, 0, -kExportCellPad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    model()->headerData(section, Qt::Horizontal).toString());
        p->restore();
    }
    // Measures with the font paintSection() draws with and adds the padding on both sides: a
    // heading 48 pixels wide asks for 68. Changing the font in one place only would clip the text
    // or leave a gap.
    QSize sectionSizeFromContents(int section) const override
    {
        const QString text = model()->headerData(section, Qt::Horizontal).toString();
        return {QFontMetrics(appFont(12, QFont::DemiBold)).horizontalAdvance(text) + 2 * kExportCellPad,
                kExportHeaderHeight};
    }
};

// Paints a cell completely by itself: background, lower and right border, then the text. The table
// therefore turns its own grid off, and selection or hover states have no effect on the look.
class ExportCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, AppColors::surface());
        p->setPen(QPen(AppColors::border(), 0.5));
        p->drawLine(QPointF(r.left(), r.bottom() + 0.75), QPointF(r.right() + 1, r.bottom() + 0.75));
        p->drawLine(QPointF(r.right() + 0.75, r.top()), QPointF(r.right() + 0.75, r.bottom() + 1));
        p->setFont(appFont(13));
        // The colour comes from the model, which sets the cost column apart; the delegate knows
        // nothing about columns.
        p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        p->drawText(r.adjusted(kExportCellPad, 0, -kExportCellPad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }

    // ResizeToContents asks for this width, so it has to use the same font and padding as paint().
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return {QFontMetrics(appFont(13)).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kExportCellPad,
                kExportRowHeight};
    }
};

} // namespace

QString dispatchExportDuration(const MachineryApplication& a)
{
    // Recorded hours take precedence over the schedule, and a recorded 0 counts as recorded and
    // gives "0.0".
    if (a.workingHours)
        return QString::number(*a.workingHours, 'f', 1);
    const std::optional<QDateTime> start = exportDateTime(a.scheduledStart);
    const std::optional<QDateTime> end = exportDateTime(a.scheduledEnd);
    if (!start || !end)
        return QStringLiteral("-");
    // Whole minutes are taken first, dropping odd seconds, and then turned into hours with one
    // decimal: 08:00 to 16:20 is 500 minutes, 8.33 hours, shown as "8.3".
    const qint64 minutes = start->secsTo(*end) / 60;
    return QString::number(double(minutes) / 60.0, 'f', 1);
}

// Keeps the received order and drops every application without an assigned plate, even when no
// filter is set. The number matches any part of the plate, with case respected: " 12 " is trimmed
// to "12" and keeps "A-1234" but not "A-1340". The type has to match exactly. An empty number or
// type filters nothing.
QList<MachineryApplication> dispatchExportRows(const QList<MachineryApplication>& received, const QString& number,
                                               const QString& type)
{
    const QString wanted = number.trimmed();
    QList<MachineryApplication> rows;
    for (const MachineryApplication& a : received) {
        if (!a.assignedPlate)
            continue;
        if (!wanted.isEmpty() && !a.assignedPlate->contains(wanted, Qt::CaseSensitive))
            continue;
        if (!type.isEmpty() && a.vehicleType != type)
            continue;
        rows.append(a);
    }
    return rows;
}

// ---- table -----------------------------------------------------------------------------------

const QStringList& DispatchExportModel::headings()
{
    // A heading's position is its column number. Adding or moving one means changing exportCell()
    // too, and kExportCostColumn if the cost moves.
    static const QStringList h{QStringLiteral("申请日期"), QStringLiteral("申请部门"), QStringLiteral("费供"),
                               QStringLiteral("申请人"),   QStringLiteral("类型"),     QStringLiteral("内部编号"),
                               QStringLiteral("驾驶员"),   QStringLiteral("作业地点"), QStringLiteral("作业时间"),
                               QStringLiteral("作业时长"), QStringLiteral("费用"),     QStringLiteral("状态")};
    return h;
}

void DispatchExportModel::setApplications(const QList<MachineryApplication>& applications)
{
    // The reset makes the attached view drop all it knew about the old rows, so the list may
    // change in length and content at once. The table's height does not follow by itself;
    // fitRows() has to be called afterwards.
    beginResetModel();
    m_applications = applications;
    endResetModel();
}

int DispatchExportModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table; columnCount() answers
    // likewise.
    return parent.isValid() ? 0 : int(m_applications.size());
}

int DispatchExportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(headings().size());
}

QVariant DispatchExportModel::data(const QModelIndex& index, int role) const
{
    // Only the row is checked here, because exportCell() answers an unknown column with an empty
    // text.
    if (!index.isValid() || index.row() >= m_applications.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return exportCell(m_applications[index.row()], index.column());
    case Qt::ForegroundRole:
        return index.column() == kExportCostColumn ? AppColors::danger() : AppColors::text();
    default:
        return {};
    }
}

QVariant DispatchExportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    // value() yields an empty string for a section outside the list, where plain indexing would
    // not be allowed.
    return headings().value(section);
}

DispatchExportTable::DispatchExportTable(QWidget* parent) : QTableView(parent), m_model(new DispatchExportModel(this))
{
    setObjectName(QStringLiteral("exportTable"));
    setAccessibleName(QStringLiteral("导出结果"));
    // The header is replaced before the horizontalHeader() calls below, since those settings
    // belong to the header object and would be lost with the old one.
    setHorizontalHeader(new ExportHeaderView(this));
    setModel(m_model);
    setItemDelegate(new ExportCellDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kExportRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // fitRows() makes the table tall enough for all its rows, so the page's scroll area does the
    // vertical scrolling and only sideways scrolling is left to the table.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setProperty("transparentViewport", true);
    fitRows();
}

// Has to run after each change of the rows, as the height is fixed from the row count at that
// moment. Five rows give 36 + 5 * 36 + 2 = 218 pixels plus the height of the scroll bar.
void DispatchExportTable::fitRows()
{
    // Room for the sideways scroll bar is kept whether or not it shows, so the rows never
    // hide under it.
    setFixedHeight(kExportHeaderHeight + m_model->rowCount() * kExportRowHeight
                   + horizontalScrollBar()->sizeHint().height() + 2);
}

// ---- page ------------------------------------------------------------------------------------

DispatchExportPage::DispatchExportPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("dispatchExportPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppBar(QStringLiteral("历史用车导出"), m_ctx.router, this));
    const MachineryScrollColumn body = machineryScrollColumn(QStringLiteral("dispatchExportScroll"), 12);
    page->addWidget(body.scroll, 1);
    QWidget* content = body.scroll->widget();
    QVBoxLayout* column = body.column;

    // Needed only because exportSectionTitle() hands its label back; this title never changes, so
    // the pointer is not kept.
    QLabel* filterTitle = nullptr;
    column->addWidget(exportSectionTitle(filterTitle, QStringLiteral("筛选条件"), content));

    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_startButton = new DateFilterButton(QStringLiteral("开始日期"), content, true);
    m_startButton->setObjectName(QStringLiteral("startDateButton"));
    m_endButton = new DateFilterButton(QStringLiteral("结束日期"), content, true);
    m_endButton->setObjectName(QStringLiteral("endDateButton"));
    connect(m_startButton, &QPushButton::clicked, this, [this] { spawn(this, pickDate(true)); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { spawn(this, pickDate(false)); });
    dates->addWidget(m_startButton, 1);
    dates->addWidget(m_endButton, 1);
    column->addLayout(dates);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(12);
    m_number = new MachineryTextField(QStringLiteral("内部编号"), QStringLiteral("车牌号筛选"), true, content);
    m_number->setObjectName(QStringLiteral("numberField"));
    filters->addWidget(m_number, 1);
    m_typeBox = new QComboBox(content);
    m_typeBox->setObjectName(QStringLiteral("typeBox"));
    m_typeBox->setAccessibleName(QStringLiteral("车辆类型"));
    m_typeBox->setPlaceholderText(QStringLiteral("车辆类型"));
    m_typeBox->setMinimumHeight(m_number->sizeHint().height());
    m_typeBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Its hint is its only visible label, and the hint goes once a type is chosen.
    addUnseenLabel(m_typeBox, QStringLiteral("车辆类型"));
    // activated comes only from a choice by the user, so setting the index inside the handler does
    // not call it again. Entry 0 is "全部类型", which shifts the types by one: index 2 stands for
    // m_typeChoices[1].
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        m_type = index > 0 ? m_typeChoices.value(index - 1) : QString();
        // "全部类型" is no choice: the hint shows again.
        if (m_type.isEmpty())
            m_typeBox->setCurrentIndex(-1);
    });
    filters->addWidget(m_typeBox, 1);
    column->addLayout(filters);

    m_queryButton = new FilledActionButton(QStringLiteral("查询"), ColorRole::Gold, 44, content);
    m_queryButton->setObjectName(QStringLiteral("queryButton"));
    m_queryButton->setLeadingIcon(QStringLiteral("search"));
    m_queryButton->setSpinningText(QStringLiteral("查询"));
    m_queryButton->setTextColor(ColorRole::Bg);
    m_queryButton->setAccessibleName(QStringLiteral("查询"));
    connect(m_queryButton, &QPushButton::clicked, this, [this] { spawn(this, query()); });
    column->addWidget(m_queryButton);

    m_resultArea = new QWidget(content);
    m_resultArea->setObjectName(QStringLiteral("resultArea"));
    auto* results = new QVBoxLayout(m_resultArea);
    results->setContentsMargins(0, 8, 0, 0);
    results->setSpacing(8);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(exportSectionTitle(m_resultHeading, QString(), m_resultArea), 1);
    m_resultHeading->setObjectName(QStringLiteral("resultHeading"));
    m_exportButton = new FilledActionButton(QStringLiteral("导出XLS"), ColorRole::Success, 34, m_resultArea);
    static_cast<FilledActionButton*>(m_exportButton)->setLeadingIcon(QStringLiteral("download"));
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setAccessibleName(QStringLiteral("导出XLS"));
    m_exportButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_exportButton->setMinimumWidth(110);
    connect(m_exportButton, &QPushButton::clicked, this, [this] { spawn(this, exportXlsx()); });
    headingRow->addWidget(m_exportButton);
    results->addLayout(headingRow);
    m_table = new DispatchExportTable(m_resultArea);
    results->addWidget(m_table);
    // Hidden until the first successful query, and the export button with it. After that it stays
    // visible: a later query that fails leaves the earlier rows in place.
    m_resultArea->hide();
    column->addWidget(m_resultArea);
    column->addStretch(1);

    // The fleet can arrive or change after the page opens; each change refills the box, and the
    // direct call below fills it for the present state.
    m_ctx.store->watch(vehicleListProvider, this, [this] { renderTypes(); });
    renderTypes();
    orderTabByLayout(this);
}

void DispatchExportPage::renderTypes()
{
    // While the fleet loads or has failed only "全部类型" is offered.
    const QStringList types = fleetVehicleTypes(*m_ctx.store);
    // The count is tested as well because an empty fleet equals the initially empty m_typeChoices;
    // without it the first call would return before "全部类型" was added.
    if (types == m_typeChoices && m_typeBox->count() > 0)
        return;
    m_typeChoices = types;
    // Clearing and refilling moves the current index about, so the box stays silent until the
    // final index is set.
    const QSignalBlocker block(m_typeBox);
    m_typeBox->clear();
    m_typeBox->addItem(QStringLiteral("全部类型"));
    m_typeBox->addItems(types);
    // A chosen type stays chosen while the fleet offers it.
    const qsizetype at = m_type.isEmpty() ? -1 : types.indexOf(m_type);
    // A type the fleet no longer offers is dropped from the filter too, so that query() and
    // exportXlsx() cannot filter by something the box does not show.
    if (at < 0)
        m_type.clear();
    // The entry for all types again shifts the index: with three types and the second chosen, `at`
    // is 1 and the box goes to entry 2. Without a choice, -1 brings the hint back.
    m_typeBox->setCurrentIndex(at < 0 ? -1 : int(at) + 1);
}

// Keeps the stored date and the button's text together; nullopt clears both. It does not start a
// query, so the table stays as it was.
void DispatchExportPage::setDate(bool start, std::optional<QDate> date)
{
    (start ? m_start : m_end) = date;
    DateFilterButton* button = start ? m_startButton : m_endButton;
    button->setDate(date ? std::optional<QString>(machineryDateText(*date)) : std::nullopt);
}

QCoro::Task<void> DispatchExportPage::pickDate(bool start)
{
    QPointer<DispatchExportPage> self(this);
    const QDateTime now = Clock::now();
    // The picker opens on today's date whatever was chosen before, and offers 1 January 2020 up to
    // 365 days from now.
    const std::optional<QDate> picked =
        co_await showDatePicker(this, now.date(), QDate(2020, 1, 1), now.addDays(365).date());
    // Closing the picker without a date keeps the earlier choice.
    if (!self || !picked)
        co_return;
    setDate(start, picked);
}

QCoro::Task<void> DispatchExportPage::query()
{
    // One query at a time: the flag is set before the first wait, so a second call returns here at
    // once.
    if (m_loading)
        co_return;
    QPointer<DispatchExportPage> self(this);
    m_loading = true;
    m_queryButton->setEnabled(false);
    m_queryButton->setSpinning(true);
    // The dates are taken before the wait, but the number and type are read only after the answer,
    // so edits made to those two meanwhile still count.
    const std::optional<QString> from = m_start ? std::optional<QString>(machineryDateText(*m_start)) : std::nullopt;
    const std::optional<QString> to = m_end ? std::optional<QString>(machineryDateText(*m_end)) : std::nullopt;
    MachineryService service = m_ctx.store->read(machineryServiceProvider);
    std::optional<QList<MachineryApplication>> received;
    std::optional<QString> failure;
    try {
        received = co_await service.getDispatchedApplications(from, to, std::nullopt);
    } catch (...) {
        // The text has to be taken inside the handler, as current_exception() is empty outside it.
        // The message waits until the page is known to exist.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // Either `received` or `failure` is set by now, never both, so the else branch can dereference
    // `failure`.
    if (received) {
        m_results = dispatchExportRows(*received, m_number->text(), m_type);
        renderResults();
    } else {
        showSnackBar(this, *failure);
    }
    // Reached after success and failure alike; leaving it out on either path would keep the button
    // disabled and block further queries.
    m_loading = false;
    m_queryButton->setSpinning(false);
    m_queryButton->setEnabled(true);
}

QCoro::Task<void> DispatchExportPage::exportXlsx()
{
    QPointer<DispatchExportPage> self(this);
    showSnackBar(this, QStringLiteral("正在生成Excel文件..."));
    // The filters as they stand now, which need not be those of the shown table.
    const QString number = m_number->text().trimmed();
    ExportBody body;
    // An unset filter is passed as nullopt rather than as an empty text, so "no filter" stays
    // distinct from a value.
    body.text("date_from", m_start ? std::optional<QString>(machineryDateText(*m_start)) : std::nullopt)
        .text("date_to", m_end ? std::optional<QString>(machineryDateText(*m_end)) : std::nullopt)
        .text("vehicle_type", m_type.isEmpty() ? std::nullopt : std::optional<QString>(m_type))
        .text("plate_number", number.isEmpty() ? std::nullopt : std::optional<QString>(number));
    const QString fileName = QStringLiteral("调度派车明细_%1.xlsx").arg(TimeFmt::today());
    DownloadService& downloads = m_ctx.store->appContext().downloads();
    QString path;
    std::optional<QString> failure;
    try {
        path = co_await downloads.downloadXlsx(QStringLiteral("/machinery/export-xlsx"), body, fileName);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // The service fails rather than answering without a path when the file was not written,
    // so "saved" is only ever said of a file that exists.
    showSnackBar(this, failure ? prefixedFailure(QStringLiteral("导出失败: "), *failure)
                               : QStringLiteral("已保存: ") + path);
}

// Expects m_results to be set, as query() does just before the call. An empty list is fine: the
// heading then says 0 and the table shrinks to its header.
void DispatchExportPage::renderResults()
{
    m_resultHeading->setText(QStringLiteral("导出结果（%1 条）").arg(m_results->size()));
    m_table->rowModel()->setApplications(*m_results);
    // Comes after setApplications() because the height is worked out from the model's new row
    // count.
    m_table->fitRows();
    m_resultArea->show();
    // The tab order is worked out again now that the result area with its button and table is on
    // show.
    orderTabByLayout(this);
}

void DispatchExportPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_dispatch_export_page.cpp"
