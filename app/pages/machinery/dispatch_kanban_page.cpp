/*
 * Draws the live dispatch board: counters, two donut charts and sections of vehicles, drivers and
 * pending applications, over an analysis block. Data comes from dispatchKanbanProvider in the
 * store; a timer and the refresh button invalidate it, and the watch set up in the constructor
 * calls render(), which puts a spinner, an error text or the board in front. The board is built on
 * the first value, updated in place while values follow, and dropped on an error or when no value
 * is held. KanbanLists sorts the received data into the lists that renderSections() turns into
 * widgets. The body's width decides the number of columns, so a resize can place the sections
 * anew.
 */
#include "pages/machinery/dispatch_kanban_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "pages/machinery/kanban_analysis.h"
#include "pages/machinery/kanban_cards.h"
#include "pages/machinery/kanban_entries.h"
#include "pages/machinery/rating_overview_card.h"
#include "providers/machinery_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

namespace {

// Starting interval of tick(); setAutoRefreshInterval() can replace it while the page lives.
constexpr int kAutoRefreshMs = 30000;
// Half a pulse: the animation lasts twice this, 4000 ms from dark through bright to dark.
constexpr int kPulseMs = 2000;

// 960 and up gives three columns, 959 two, 639 one. layoutForWidth() repeats both limits for the
// inset, the counters and the donuts, so change them together.
int kanbanColumnCount(int width)
{
    return width >= 960 ? 3 : width >= 640 ? 2 : 1;
}

// The body behind the board: on a dark palette a vertical gradient ending in the background,
// on a light one the flat background. Read at every paint, so a palette change recolours it.
class KanbanBoardBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        if (AppColors::active().isLight()) {
            p.fillRect(e->rect(), AppColors::bg());
            return;
        }
        // The gradient spans the whole height even when a small rectangle is repainted, so partial
        // repaints join without a seam.
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, AppColors::surface());
        g.setColorAt(1, AppColors::bg());
        p.fillRect(e->rect(), g);
    }
};

// The thin line under the bar, from the accent to transparent.
class KanbanAccentLine : public QWidget {
public:
    explicit KanbanAccentLine(QWidget* parent) : QWidget(parent) { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        QColor gold = AppColors::gold();
        g.setColorAt(0, gold);
        // The same colour with alpha 0, so only the opacity changes along the line.
        gold.setAlpha(0);
        g.setColorAt(1, gold);
        p.fillRect(rect(), g);
    }
};

// The four counters: one row of equal widths, or a 2 × 2 grid whose cells are 1.5 times as
// wide as high (the grid never scrolls by itself).
class KanbanStatsBand : public QWidget {
public:
    using QWidget::QWidget;

    // Takes the cards over as children and shows them, because a child added to a visible parent
    // stays hidden until then. Earlier cards are not deleted here: renderStats() deletes them and
    // must hand in the new ones at once, since the size and layout methods walk m_cards.
    void setCards(const QList<KanbanStatCard*>& cards)
    {
        m_cards = cards;
        for (KanbanStatCard* c : cards) {
            c->setParent(this);
            c->show();
        }
        relayout();
    }
    void setOneRow(bool oneRow)
    {
        m_oneRow = oneRow;
        // The parent layout has to ask for the height again, as it differs between the two forms.
        // relayout() follows at once because no resize event comes if the size happens to stay the
        // same.
        updateGeometry();
        relayout();
    }
    bool oneRow() const { return m_oneRow; }
    // The band places its cards without a layout, so this override is what makes the parent layout
    // ask heightForWidth().
    bool hasHeightForWidth() const override { return true; }
    // One row is as high as its tallest card, or 0 without cards. The grid follows from the width:
    // 400 gives cells of (400 - 10) / 2 = 195 by 195 / 1.5 = 130, so 2 * 130 + 10 = 270.
    int heightForWidth(int w) const override
    {
        if (m_oneRow) {
            int h = 0;
            for (KanbanStatCard* c : m_cards)
                h = std::max(h, c->sizeHint().height());
            return h;
        }
        return 2 * cellHeight(w) + kSpacing;
    }
    QSize sizeHint() const override { return {400, heightForWidth(width() > 0 ? width() : 400)}; }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    static constexpr int kSpacing = 10;
    // The lower bound keeps a width below the spacing from giving negative cells.
    static int cellWidth(int w) { return std::max(0, (w - kSpacing) / 2); }
    static int cellHeight(int w) { return int(cellWidth(w) / 1.5); }

    // Counts on four cards. In one row 670 wide each gets (670 - 30) / 4 = 160, and card 2 starts
    // at 2 * 170 = 340; the division can leave up to 3 pixels free on the right. In a grid 400
    // wide card 3 falls in column 1, row 1, at (205, 140).
    void relayout()
    {
        const int w = width();
        for (int i = 0; i < m_cards.size(); ++i) {
            QRect r;
            if (m_oneRow) {
                const int cw = (w - 3 * kSpacing) / 4;
                r = QRect(i * (cw + kSpacing), 0, cw, height());
            } else {
                const int cw = cellWidth(w), ch = cellHeight(w);
                r = QRect((i % 2) * (cw + kSpacing), (i / 2) * (ch + kSpacing), cw, ch);
            }
            m_cards[i]->setGeometry(r);
        }
    }

    // Plain pointers to child widgets; the page holds the same ones in m_stats.
    QList<KanbanStatCard*> m_cards;
    bool m_oneRow = true;
};

// "今日暂无调度任务" under a grey check badge.
QWidget* kanbanEmptyBoard(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("kanbanEmptyBoard"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 32, 0, 32);
    col->setSpacing(10);
    auto* badge = new QWidget(box);
    badge->setFixedSize(72, 72);
    badge->setAttribute(Qt::WA_StyledBackground);
    // A radius of half the fixed 72 makes the square a circle.
    badge->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.15); border-radius: 36px;"));
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->addWidget(new IconView(QStringLiteral("check_circle_outline"), 36, ColorRole::Text2, badge), 0,
                        Qt::AlignCenter);
    col->addWidget(badge, 0, Qt::AlignHCenter);
    col->addWidget(roleLabel(QStringLiteral("今日暂无调度任务"), 16, "text", box, QFont::DemiBold), 0,
                   Qt::AlignHCenter);
    QLabel* hint = roleLabel(QStringLiteral("车辆和驾驶员均处于空闲状态"), 13, "text2", box);
    col->addWidget(hint, 0, Qt::AlignHCenter);
    return box;
}

// Empties a layout but keeps the widgets: they stay alive under their parent, ready to be placed
// again or deleted by the caller. Layouts nested in it are destroyed, so pointers to them must be
// reset afterwards.
void detachLayoutItems(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            detachLayoutItems(inner);
        // takeAt() handed the item over. For a widget this deletes just the layout's wrapper; a
        // nested layout is its own item and goes with it.
        delete item;
    }
}

} // namespace

// ---- lists ----

KanbanLists KanbanLists::of(const DispatchKanban& kanban)
{
    KanbanLists l;
    for (const KanbanVehicle& v : kanban.vehicles) {
        // The first matching test decides, so a vehicle lands in one list at most; one that
        // matches none of the three is left out of the board's sections. Drivers below are handled
        // the same way.
        if (v.isBusy())
            l.busyVehicles << v;
        else if (v.isAvailable())
            l.idleVehicles << v;
        else if (v.isRepairing())
            l.repairingVehicles << v;
    }
    for (const KanbanDriver& d : kanban.drivers) {
        if (d.isBusy())
            l.busyDrivers << d;
        else if (d.isAvailable())
            l.idleDrivers << d;
        else if (d.isOnLeave())
            l.leaveDrivers << d;
    }
    // QString's operator< compares UTF-16 code units: no locale, no pinyin.
    std::stable_sort(l.idleVehicles.begin(), l.idleVehicles.end(), [](const KanbanVehicle& a, const KanbanVehicle& b) {
        // Type first, then plate, so idle vehicles of one type stand together. The busy, repairing
        // and leave lists keep the order received.
        if (a.vehicleType != b.vehicleType)
            return a.vehicleType < b.vehicleType;
        return a.plateNumber < b.plateNumber;
    });
    std::stable_sort(l.idleDrivers.begin(), l.idleDrivers.end(),
                     [](const KanbanDriver& a, const KanbanDriver& b) { return a.name < b.name; });
    l.pending = kanban.pendingApplications;
    return l;
}

// Idle vehicles and drivers count too: a single idle driver keeps the empty board away. Entries
// that of() left out do not count.
bool KanbanLists::isEmpty() const
{
    return busyVehicles.isEmpty() && idleVehicles.isEmpty() && repairingVehicles.isEmpty() && busyDrivers.isEmpty()
           && idleDrivers.isEmpty() && leaveDrivers.isEmpty() && pending.isEmpty();
}

// An attendance symbol, when there is one, wins over the status. A status that is none of the
// three tested ones reads as "空闲".
QString kanbanLeaveMark(const KanbanDriver& driver)
{
    if (driver.attendanceSymbol)
        return *driver.attendanceSymbol;
    if (driver.currentStatus == u"busy")
        return QStringLiteral("忙碌");
    if (driver.currentStatus == u"on_leave")
        return QStringLiteral("请假");
    if (driver.currentStatus == u"absent")
        return QStringLiteral("未签到");
    return QStringLiteral("空闲");
}

// A total below 1 gives 0 instead of a division by zero; 3 of 8 gives 37.5. The result is not
// capped, so a part above the total gives more than 100.
double kanbanPercentage(qint64 part, qint64 total)
{
    return total < 1 ? 0.0 : double(part) / double(total) * 100.0;
}

// ---- page ----

DispatchKanbanPage::DispatchKanbanPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("dispatchKanbanPage"));
    setProperty("bg", QStringLiteral("bg"));
    setAttribute(Qt::WA_StyledBackground);

    // Set up in this order: the timer first, then the pulse.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("kanbanAutoRefresh"));
    m_timer->setInterval(kAutoRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &DispatchKanbanPage::tick);
    m_timer->start();

    // Up in 2 s, down in 2 s, for as long as the page lives, stepped on the interface's frames.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    // One loop covers both the rise and the fall, with the peak at the key value 0.5.
    m_pulse->setDuration(2 * kPulseMs);
    m_pulse->setLoopCount(-1);
    loopOnFrames(m_pulse, this);

    PageHead head = addPageHead(this, QStringLiteral("工程机械调度指挥中心"), m_ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("kanbanRefresh"));
    m_refresh->setIconColor(ColorRole::Gold);

    auto* title = new QWidget(head.bar);
    title->setObjectName(QStringLiteral("kanbanTitle"));
    auto* titleCol = new QVBoxLayout(title);
    titleCol->setContentsMargins(0, 0, 0, 0);
    titleCol->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_titleDot = new KanbanPulseDot(m_pulse, ColorRole::Success, 4, title);
    titleRow->addWidget(m_titleDot);
    QLabel* titleText = roleLabel(QStringLiteral("工程机械调度指挥中心"), 17, "text", title, QFont::Bold);
    titleText->setObjectName(QStringLiteral("kanbanTitleText"));
    titleRow->addWidget(titleText);
    titleRow->addStretch();
    titleCol->addLayout(titleRow);
    m_dateLabel = roleLabel({}, 11, "text2", title);
    m_dateLabel->setObjectName(QStringLiteral("kanbanDate"));
    // Stays hidden until render() has seen a value with a date.
    m_dateLabel->hide();
    titleCol->addWidget(m_dateLabel);
    head.bar->setTitleWidget(title);
    head.column->addWidget(new KanbanAccentLine(this));

    m_body = new KanbanBoardBackdrop(this);
    m_body->setObjectName(QStringLiteral("kanbanBody"));
    // The layout depends on the body's width, so its resize events are watched here rather than
    // the page's own.
    m_body->installEventFilter(this);
    // The progress and error widgets stay in the stack for the page's life; the scroll area with
    // the board is added by buildBoard() and taken out by dropBoard().
    m_stack = new QStackedLayout(m_body);
    m_progress = new QWidget(m_body);
    auto* progressRow = new QHBoxLayout(m_progress);
    auto* spinner = new BusyIndicator(32, m_progress);
    progressRow->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_progress);
    m_error = roleLabel({}, 14, "danger", m_body);
    m_error->setObjectName(QStringLiteral("kanbanError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_stack->addWidget(m_error);
    head.column->addWidget(m_body, 1);

    m_ctx.store->watch(dispatchKanbanProvider, this, [this] { render(); });
    // The first call draws the state the store holds now, without waiting for a change.
    render();
}

// Starting a running timer restarts it, so the next tick comes a full interval from now.
void DispatchKanbanPage::setAutoRefreshInterval(int ms)
{
    m_timer->start(ms);
}

int DispatchKanbanPage::bodyWidth() const
{
    return m_body->width();
}

// Reloads the board's own data; the figures of the analysis block are reloaded by tick().
void DispatchKanbanPage::refresh()
{
    m_ctx.store->invalidate(dispatchKanbanProvider);
}

// Invalidates the board, the analysis of the chosen period and the rank of the month, which is
// worked out at each tick and so follows a change of month.
void DispatchKanbanPage::tick()
{
    Store& store = *m_ctx.store;
    store.invalidate(dispatchKanbanProvider);
    store.invalidate(kanbanAnalysisProvider(m_period));
    store.invalidate(kanbanWorkRankProvider(currentMonth()));
    // Null while no board stands.
    if (m_analysis)
        m_analysis->render();
}

// Brings the page in line with the provider's state; safe to repeat, as an existing board is
// updated rather than rebuilt.
void DispatchKanbanPage::render()
{
    const auto& state = m_ctx.store->read(dispatchKanbanProvider);
    // Overwritten by a value alone, so the date line outlives an error or a reload that holds no
    // value.
    if (state.hasValue())
        m_date = state.value().date;
    m_dateLabel->setVisible(m_date.has_value());
    m_dateLabel->setText(m_date.value_or(QString()));

    // Tested before the value, so a state holding both shows the error. Dropping the board also
    // discards its sections and with them what the user had opened.
    if (state.hasError()) {
        dropBoard();
        m_error->setText(state.errorMessage());
        m_stack->setCurrentWidget(m_error);
    } else if (state.hasValue()) {
        // Built once and then reused, which lets the sections keep their state from one refresh to
        // the next.
        if (!m_board)
            buildBoard();
        renderBoard(state.value());
        m_stack->setCurrentWidget(m_scroll);
    } else {
        dropBoard();
        m_stack->setCurrentWidget(m_progress);
    }
}

void DispatchKanbanPage::buildBoard()
{
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("kanbanScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent down to the board itself, so the backdrop's gradient shows through.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#kanbanBoard"
                                           " { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_board = new QWidget(m_scroll);
    m_board->setObjectName(QStringLiteral("kanbanBoard"));
    m_boardColumn = new QVBoxLayout(m_board);
    m_boardColumn->setSpacing(12);

    m_card = new RatingOverviewCard(*m_ctx.store, m_board);
    connect(m_card, &RatingOverviewCard::contentChanged, this, &DispatchKanbanPage::scheduleTabOrder);
    m_boardColumn->addWidget(m_card);
    m_statsBand = new KanbanStatsBand(m_board);
    m_statsBand->setObjectName(QStringLiteral("kanbanStats"));
    m_boardColumn->addWidget(m_statsBand);
    m_donutRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_donutRow->setSpacing(10);
    // The order matters: renderBoard() fills index 0 with vehicles and index 1 with drivers.
    m_donuts = {new KanbanDonutCard(QStringLiteral("车辆利用率"), {}, 0, 0, ColorRole::Gold, m_board),
                new KanbanDonutCard(QStringLiteral("人员出车率"), {}, 0, 0, ColorRole::Success, m_board)};
    for (KanbanDonutCard* d : std::as_const(m_donuts))
        m_donutRow->addWidget(d, 1);
    m_boardColumn->addLayout(m_donutRow);
    m_sectionsArea = new QWidget(m_board);
    m_sectionsArea->setObjectName(QStringLiteral("kanbanSections"));
    // The constructor installs the layout on the area, where renderSections() fetches it again
    // through layout().
    new QVBoxLayout(m_sectionsArea);
    m_sectionsArea->layout()->setContentsMargins(0, 0, 0, 0);
    m_boardColumn->addWidget(m_sectionsArea);
    // The period lives in the page, so a board built after an error opens with the one chosen
    // before.
    m_analysis = new KanbanAnalysisBlock(*m_ctx.store, m_period, bodyWidth(), m_board);
    connect(m_analysis, &KanbanAnalysisBlock::periodChanged, this, [this](const QString& period) {
        // Stored as well as passed on, because tick() invalidates the analysis by m_period.
        m_period = period;
        m_analysis->setPeriod(period);
    });
    m_boardColumn->addWidget(m_analysis);
    m_boardColumn->addStretch();
    m_scroll->setWidget(m_board);
    m_stack->addWidget(m_scroll);
    // Forces new cards and new columns for the new board. The 0 must be set before
    // layoutForWidth(), which then leaves the sections alone; render() fills them right after.
    m_statsKey.clear();
    m_columnsFor = 0;
    layoutForWidth();
}

// Removes the board with everything on it; does nothing when none stands. Each pointer into it is
// reset, since other methods take null or an empty list to mean that there is no board.
void DispatchKanbanPage::dropBoard()
{
    if (!m_scroll)
        return;
    m_stack->removeWidget(m_scroll);
    // Taking it out of the stack leaves it a child of the body, so it is hidden until the event
    // loop deletes it. The delay lets a call that came from a widget on the board finish first.
    m_scroll->hide();
    m_scroll->deleteLater();
    m_scroll = nullptr;
    m_board = nullptr;
    m_boardColumn = nullptr;
    m_card = nullptr;
    m_statsBand = nullptr;
    m_stats.clear();
    m_donutRow = nullptr;
    m_donuts.clear();
    m_sectionsArea = nullptr;
    m_emptyBoard = nullptr;
    m_columns.clear();
    m_pendingBelow = nullptr;
    m_sections.clear();
    m_analysis = nullptr;
}

void DispatchKanbanPage::renderBoard(const DispatchKanban& kanban)
{
    // Counters and donuts use the server's summary, while the sections are sorted from the
    // vehicles and drivers themselves.
    const KanbanSummary& s = kanban.summary;
    renderStats(s);
    m_donuts[0]->setData({{QStringLiteral("忙碌"), s.busyVehicles, QColor(0xB08A4A)},
                          {QStringLiteral("空闲"), s.availableVehicles, QColor(0x4F7A5A)},
                          {QStringLiteral("维修"), s.repairingVehicles, QColor(0xB0863C)}},
                         s.totalVehicles, kanbanPercentage(s.busyVehicles, s.totalVehicles));
    m_donuts[1]->setData({{QStringLiteral("出车中"), s.busyDrivers, QColor(0xB08A4A)},
                          {QStringLiteral("待命"), s.availableDrivers, QColor(0x4F7A5A)},
                          {QStringLiteral("请假"), s.onLeaveDrivers, QColor(0x61707F)}},
                         s.totalDrivers, kanbanPercentage(s.busyDrivers, s.totalDrivers));
    renderSections(kanban);
}

void DispatchKanbanPage::renderStats(const KanbanSummary& s)
{
    const auto num = [](qint64 n) { return QString::number(n); };
    const QStringList units{QStringLiteral("/") + num(s.totalVehicles), QStringLiteral("/") + num(s.totalVehicles),
                            QStringLiteral("/") + num(s.totalDrivers), QStringLiteral("单")};
    // Same order as the units above and the cards below; the update loop at the end relies on it.
    const QStringList values{num(s.availableVehicles), num(s.repairingVehicles), num(s.busyDrivers),
                             num(s.pendingCount)};
    // The highlight and units are fixed when a card is made: new ones when they change.
    const QString key = units.join(QLatin1Char(' ')) + (s.pendingCount > 0 ? QStringLiteral(" !") : QString());
    if (key != m_statsKey || m_stats.isEmpty()) {
        qDeleteAll(m_stats);
        const bool highlight = s.pendingCount > 0;
        m_stats = {new KanbanStatCard(QStringLiteral("directions_car"), values[0], units[0], QStringLiteral("可用车辆"),
                                      ColorRole::Success),
                   new KanbanStatCard(QStringLiteral("build"), values[1], units[1], QStringLiteral("在修车辆"),
                                      ColorRole::Warning),
                   new KanbanStatCard(QStringLiteral("people"), values[2], units[2], QStringLiteral("人员出车"),
                                      ColorRole::Gold),
                   new KanbanStatCard(QStringLiteral("pending_actions"), values[3], units[3], QStringLiteral("待指派"),
                                      ColorRole::Danger, highlight, highlight ? m_pulse : nullptr)};
        // The cast holds because buildBoard() puts nothing but a KanbanStatsBand into this member.
        static_cast<KanbanStatsBand*>(m_statsBand)->setCards(m_stats);
        m_statsKey = key;
        return;
    }
    for (int i = 0; i < m_stats.size(); ++i)
        m_stats[i]->setValue(values[i]);
}

// Returns the section kept under this title, or makes one and gives it to the sections area. Reuse
// is what preserves a section's state across refreshes. Callers cast the result, so a title must
// stay tied to one widget type. The QPointer turns null if the widget was destroyed elsewhere, and
// a new one is then made.
QWidget* DispatchKanbanPage::takeSection(const QString& title, const std::function<QWidget*()>& make)
{
    QPointer<QWidget> kept = m_sections.value(title);
    if (kept)
        return kept;
    QWidget* made = make();
    made->setParent(m_sectionsArea);
    m_sections.insert(title, made);
    return made;
}

void DispatchKanbanPage::renderSections(const DispatchKanban& kanban)
{
    const KanbanLists l = KanbanLists::of(kanban);
    Router* router = m_ctx.router;
    auto* root = static_cast<QVBoxLayout*>(m_sectionsArea->layout());
    const int n = kanbanColumnCount(bodyWidth());

    // A new placement starts every section anew (collapsed).
    if (n != m_columnsFor) {
        // The layout is emptied first, while its widgets are alive; then the sections go, then the
        // holders that carried them. The holders are plain child widgets, so emptying the layout
        // does not delete them.
        detachLayoutItems(root);
        for (const QPointer<QWidget>& w : std::as_const(m_sections))
            delete w.data();
        for (QVBoxLayout* col : std::as_const(m_columns))
            col->parentWidget()->deleteLater();
        m_sections.clear();
        delete m_emptyBoard;
        m_emptyBoard = nullptr;
        m_columns.clear();
        // Already destroyed by detachLayoutItems(), being nested in the root layout.
        m_pendingBelow = nullptr;
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (int i = 0; i < n; ++i) {
            // Equal widths whatever the entries would like: the columns ignore their hints.
            auto* holder = new QWidget(m_sectionsArea);
            holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto* col = new QVBoxLayout(holder);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(12);
            row->addWidget(holder, 1);
            m_columns << col;
        }
        root->addLayout(row);
        // Two columns leave the pending applications a full-width place below them.
        if (n == 2) {
            m_pendingBelow = new QVBoxLayout;
            root->addLayout(m_pendingBelow);
        }
        m_columnsFor = n;
    }
    // The sections come out but live on, to be added again in the current order. This also removes
    // the old stretches, which would otherwise pile up with each refresh.
    for (QVBoxLayout* col : std::as_const(m_columns))
        detachLayoutItems(col);
    if (m_pendingBelow)
        detachLayoutItems(m_pendingBelow);

    // The empty board is a widget of the root layout, next to the columns. Its pointer doubles as
    // the answer of showsEmptyBoard(), so it is deleted rather than hidden.
    if (l.isEmpty()) {
        if (!m_emptyBoard) {
            m_emptyBoard = kanbanEmptyBoard(m_sectionsArea);
            root->addWidget(m_emptyBoard);
        }
        m_emptyBoard->show();
    } else if (m_emptyBoard) {
        root->removeWidget(m_emptyBoard);
        delete m_emptyBoard;
        m_emptyBoard = nullptr;
    }

    struct Placed {
        QString title;
        QWidget* widget;
    };
    // One section per non-empty list: a collapsible one of entries, or a block of one row.
    const auto collapsible = [&](QList<Placed>& into, const QString& title, PaletteColor color, int limit,
                                 const auto& list, const auto& makeEntry) {
        // Adds no section, so one kept from an earlier refresh is removed below.
        if (list.isEmpty())
            return;
        // Entries are made anew on each refresh; the section around them is the part that is kept.
        QList<QWidget*> entries;
        for (const auto& item : list)
            entries << makeEntry(item);
        auto* s = static_cast<KanbanCollapsibleSection*>(
            takeSection(title, [&] { return new KanbanCollapsibleSection(title, color, limit); }));
        s->setEntries(entries);
        into << Placed{title, s};
    };
    const auto block = [&](QList<Placed>& into, const QString& title, PaletteColor color, const auto& list,
                           const auto& textOf, const auto& makeRow) {
        if (list.isEmpty())
            return;
        QStringList texts;
        for (const auto& item : list)
            texts << textOf(item);
        auto* b = static_cast<KanbanSectionBlock*>(
            takeSection(title, [&] { return new KanbanSectionBlock(title, texts.size(), color); }));
        // A kept block still has the count it was made with.
        b->setCount(texts.size());
        b->setChildren({makeRow(texts)});
        into << Placed{title, b};
    };

    QList<Placed> vehicles, drivers, pending;
    collapsible(vehicles, QStringLiteral("忙碌车辆"), ColorRole::Gold, 3, l.busyVehicles,
                [router](const KanbanVehicle& v) { return new KanbanBusyVehicleEntry(v, router); });
    collapsible(vehicles, QStringLiteral("空闲车辆"), ColorRole::Success, 8, l.idleVehicles,
                [](const KanbanVehicle& v) { return new KanbanIdleVehicleEntry(v); });
    block(
        vehicles, QStringLiteral("维修车辆"), ColorRole::Warning, l.repairingVehicles,
        [](const KanbanVehicle& v) { return v.plateNumber + QStringLiteral(" (") + v.vehicleType + QLatin1Char(')'); },
        [](const QStringList& texts) { return new KanbanRepairingRow(texts); });
    collapsible(drivers, QStringLiteral("忙碌驾驶员"), ColorRole::Gold, 3, l.busyDrivers,
                [router](const KanbanDriver& d) { return new KanbanBusyDriverEntry(d, router); });
    collapsible(drivers, QStringLiteral("空闲驾驶员"), ColorRole::Success, 8, l.idleDrivers,
                [](const KanbanDriver& d) { return new KanbanIdleDriverEntry(d); });
    block(
        drivers, QStringLiteral("请假"), ColorRole::Info, l.leaveDrivers,
        [](const KanbanDriver& d) { return d.name + QStringLiteral("（") + kanbanLeaveMark(d) + QStringLiteral("）"); },
        [](const QStringList& texts) { return new KanbanLeaveRow(texts); });
    collapsible(pending, QStringLiteral("待指派申请"), ColorRole::Warning, 3, l.pending,
                [router](const MachineryApplication& a) { return new KanbanPendingEntry(a, router); });

    // Sections that are no longer listed go.
    QSet<QString> listed;
    for (const QList<Placed>* group : {&vehicles, &drivers, &pending})
        for (const Placed& p : *group)
            listed.insert(p.title);
    // Runs before the sections are placed, while no column holds them. erase() returns the next
    // position, so the iterator advances by hand only when nothing was removed.
    for (auto it = m_sections.begin(); it != m_sections.end();) {
        if (!listed.contains(it.key())) {
            delete it.value().data();
            it = m_sections.erase(it);
        } else {
            ++it;
        }
    }

    const auto put = [](QVBoxLayout* col, const QList<Placed>& group) {
        for (const Placed& p : group) {
            col->addWidget(p.widget);
            // Adding a section moves it under the column's holder, and a change of parent hides a
            // widget.
            p.widget->show();
        }
    };
    if (n == 3) {
        put(m_columns[0], vehicles);
        put(m_columns[1], drivers);
        put(m_columns[2], pending);
    } else if (n == 2) {
        put(m_columns[0], vehicles);
        put(m_columns[1], drivers);
        put(m_pendingBelow, pending);
    } else {
        // In a single column the pending applications come first, ahead of vehicles and drivers.
        put(m_columns[0], pending);
        put(m_columns[0], vehicles);
        put(m_columns[0], drivers);
    }
    // Columns aligned at their tops.
    for (QVBoxLayout* col : std::as_const(m_columns))
        col->addStretch();
    scheduleTabOrder();
}

// Gathers several requests into one pass: the first schedules it and the rest return until it has
// run. By then the event loop has been reached and the widgets of the current refresh are in
// place.
void DispatchKanbanPage::scheduleTabOrder()
{
    if (m_tabOrderPending)
        return;
    m_tabOrderPending = true;
    QTimer::singleShot(0, this, [this] {
        m_tabOrderPending = false;
        // The board may have been dropped since the request.
        if (!m_board)
            return;
        // Entries are made after the analysis below them: Tab walks the board top to bottom
        // (left to right within a row) as it is laid out now.
        m_board->layout()->activate();
        QList<QWidget*> chain;
        // The focus chain is a ring through the whole window, so the walk ends on coming back to
        // the board; the check for a repeated widget ends it too if the ring closes elsewhere.
        for (QWidget* w = m_board->nextInFocusChain(); w && w != m_board; w = w->nextInFocusChain()) {
            if (chain.contains(w))
                break;
            // Visibility is judged relative to the board, so the order is also right while the
            // page itself is not shown.
            if (m_board->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(m_board))
                chain << w;
        }
        std::stable_sort(chain.begin(), chain.end(), [this](QWidget* a, QWidget* b) {
            // Compares tops alone, across columns: an entry at 300 in the second column comes
            // before one at 340 in the first. Equal tops keep their order from the focus chain.
            return a->mapTo(m_board, QPoint(0, 0)).y() < b->mapTo(m_board, QPoint(0, 0)).y();
        });
        // Linked from front to back, so each widget is put after one that already has its place.
        for (qsizetype i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
    });
}

// Fits the standing board to the body's width, from buildBoard() and on each resize of the body.
void DispatchKanbanPage::layoutForWidth()
{
    if (!m_board)
        return;
    const int w = bodyWidth();
    const int inset = w >= 960 ? 20 : 12;
    m_boardColumn->setContentsMargins(inset, inset, inset, inset);
    static_cast<KanbanStatsBand*>(m_statsBand)->setOneRow(w >= 640);
    m_donutRow->setDirection(w >= 640 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_analysis->setBodyWidth(w);
    scheduleTabOrder();
    // Sections are placed again only when the number of columns changes: going from 1000 to 900
    // turns three into two and collapses them, going on to 700 changes nothing. A count of 0 means
    // that they have not been placed yet.
    if (kanbanColumnCount(w) != m_columnsFor && m_columnsFor != 0) {
        const auto& state = m_ctx.store->read(dispatchKanbanProvider);
        if (state.hasValue())
            renderSections(state.value());
    }
}

bool DispatchKanbanPage::eventFilter(QObject* watched, QEvent* event)
{
    // The body already has its new width when the event arrives. The event is passed on, so the
    // body still handles it.
    if (watched == m_body && event->type() == QEvent::Resize)
        layoutForWidth();
    return QWidget::eventFilter(watched, event);
}

// ---- what the board shows, for tests and accessibility tools ----

bool DispatchKanbanPage::showsProgress() const
{
    return m_stack->currentWidget() == m_progress;
}

QString DispatchKanbanPage::errorText() const
{
    return m_stack->currentWidget() == m_error ? m_error->text() : QString();
}

bool DispatchKanbanPage::showsBoard() const
{
    return m_scroll && m_stack->currentWidget() == m_scroll;
}

QString DispatchKanbanPage::dateLine() const
{
    // isHidden() reports the label's own state, so the answer holds even while the page is not on
    // screen.
    return m_dateLabel->isHidden() ? QString() : m_dateLabel->text();
}

QList<QStringList> DispatchKanbanPage::sectionColumns() const
{
    QList<QStringList> out;
    const auto titlesOf = [](QLayout* col) {
        QStringList titles;
        // The stretch at the end of a column has no widget; both casts then give null and it is
        // skipped.
        for (int i = 0; col && i < col->count(); ++i) {
            QWidget* w = col->itemAt(i)->widget();
            if (auto* s = qobject_cast<KanbanCollapsibleSection*>(w))
                titles << s->title();
            else if (auto* b = qobject_cast<KanbanSectionBlock*>(w))
                titles << b->title();
        }
        return titles;
    };
    // Without a board there are no columns, and the result is empty.
    for (QVBoxLayout* col : m_columns)
        out << titlesOf(col);
    return out;
}

QStringList DispatchKanbanPage::sectionsBelow() const
{
    QStringList titles;
    for (int i = 0; m_pendingBelow && i < m_pendingBelow->count(); ++i)
        if (auto* s = qobject_cast<KanbanCollapsibleSection*>(m_pendingBelow->itemAt(i)->widget()))
            titles << s->title();
    return titles;
}

QWidget* DispatchKanbanPage::sectionWidget(const QString& title) const
{
    // Null when no section of this title is kept.
    return m_sections.value(title);
}

bool DispatchKanbanPage::showsEmptyBoard() const
{
    return m_emptyBoard != nullptr;
}

bool DispatchKanbanPage::statsInOneRow() const
{
    return m_statsBand && static_cast<KanbanStatsBand*>(m_statsBand)->oneRow();
}

bool DispatchKanbanPage::donutsSideBySide() const
{
    return m_donutRow && m_donutRow->direction() == QBoxLayout::LeftToRight;
}

QList<KanbanPulseDot*> DispatchKanbanPage::pulseDots() const
{
    // Searches the whole page, so the title's dot is included even when no board stands.
    return findChildren<KanbanPulseDot*>();
}

#include "moc_dispatch_kanban_page.cpp"
