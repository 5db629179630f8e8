/*
 * Shows a safety officer the state of hazards and assessment notices: a strip of figures, two
 * alerts, shortcut cards and a card with three tabbed lists. The dashboard watches three store
 * queries, and a change in one of them runs its render(), which reads all three again, recounts
 * and replaces the figures and alerts. It then hands the raw hazard and notice states to
 * SafetyTabCard, which rebuilds the list of the chosen tab. The figures use the hazards and the
 * officer's issued assessments, while the tabs use the hazards and the general notice list, so
 * each part can load or fail separately. Taps lead back through the navigate function to the
 * dashboard's push().
 */
#include "pages/home/safety_dashboard.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "providers/hazard_provider.h"
#include "providers/safety_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/status_badge.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"
#include "pages/home/widgets/dash_table.h"

#include <QApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace {

const QString kSafetyLoadingValue = QStringLiteral("...");
const QString kSafetyFailedValue = QStringLiteral("—");
const QString kHazardListRoute = QStringLiteral("/hazard/list");
const QString kNoticeListRoute = QStringLiteral("/safety/assessment/list");
// A capped table shows the first five records; the link to the full list comes with more than ten.
// A list of 12 gives five rows and the link.
constexpr int kSafetyRows = 5;
constexpr int kSafetyLinkAbove = 10;

constexpr RoleShortcut kSafetyCards[] = {
    {u"上报隐患", u"现场隐患上报", "add_alert", "/hazard/report"},
    {u"下发考核", u"考核通报", "playlist_add_check", "/safety/assessment/issue"},
    {u"天气预警", u"矿区天气", "cloud", "/weather"},
};

constexpr RoleShortcut kSafetyWideCards[] = {
    {u"值班报备", u"值班开关/位置报备", "nightlight_round", "/duty/report"},
    {u"任务看板", u"个人任务/领导派发", "view_kanban", "/tasks/board"},
    {u"调度上报", u"协调/隐患/应急报事", "campaign", "/dispatch/report"},
    {u"员工打卡", u"考勤+血压/血氧", "how_to_reg", "/inspection/staff-checkin"},
};

struct SafetyTab {
    SafetyTabCard::Tab tab;
    const char16_t* label;
    ColorRole color;
    const char* name;
};

// The order matters twice: chip i is matched with entry i, and the tab card's render() finds the
// chosen tab's chip by the enum's number. A new entry has to keep both in step.
constexpr SafetyTab kSafetyTabs[] = {
    {SafetyTabCard::Tab::Hazard, u"隐患", ColorRole::Warning, "safetyTabHazard"},
    {SafetyTabCard::Tab::Assess, u"通报", ColorRole::Danger, "safetyTabAssess"},
    {SafetyTabCard::Tab::Closed, u"已闭环", ColorRole::Success, "safetyTabClosed"},
};

// A query as the figures read it: its data (the previous data while it reloads), or why none.
template<class T>
struct SafetyQuery {
    const T* value = nullptr;
    bool pending = false; // no data yet and a fetch under way
    bool failed = false;  // no data, the last fetch failed and none runs now
};

// Sorts a state into one of three cases: with data neither flag is set, and without data exactly
// one is. An error whose retry is running counts as pending, and so does a state with neither data
// nor error. The value pointer comes from the state, so the state has to be kept as long as the
// result is used.
template<class T>
SafetyQuery<T> safetyQueryOf(const QueryState<T>& state)
{
    SafetyQuery<T> q;
    q.value = state.valueOrNull();
    q.pending = !q.value && !(state.hasError() && !state.isFetching());
    q.failed = !q.value && state.hasError() && !state.isFetching();
    return q;
}

// The one status that counts as closed. Any other code, an unknown one included, leaves the hazard
// open in the counts and out of the closed list.
bool isVerified(const Hazard& hazard)
{
    return hazard.status == u"verified";
}

// A tab chip: filled with its tab's colour and bold in the surface colour when chosen, else on
// surface2 in the secondary text colour.
class SafetyTabChip : public QAbstractButton {
public:
    SafetyTabChip(const QString& label, ColorRole color, QWidget* parent) : QAbstractButton(parent), m_color(color)
    {
        installKitAccessibility();
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Measured in bold even when the text is drawn normal, so choosing a tab doesn't change
        // its width and shift the chips beside it.
        const QFontMetrics fm(appFont(13, QFont::Bold));
        return QSize(fm.horizontalAdvance(text()) + 28, fm.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel in on each side, which leaves room for the focus ring drawn half a pixel
        // outside the box.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = box.height() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? PaletteColor(m_color).resolve() : AppColors::surface2());
        p.drawRoundedRect(box, radius, radius);
        if (hasFocus()) {
            p.setPen(QPen(AppColors::gold(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
        }
        p.setFont(appFont(13, isChecked() ? QFont::Bold : QFont::Normal));
        p.setPen(isChecked() ? AppColors::surface() : AppColors::text2());
        p.drawText(box, Qt::AlignCenter, text());
    }

private:
    ColorRole m_color;
};

// A plain text cell. Header cells pass an empty action, while the cells of one record all carry
// the same tap.
DashCell safetyCell(const QString& text, ColorRole color, TapAction onTap, int px = 12, int weight = QFont::Normal)
{
    DashCell cell;
    cell.text = text;
    cell.color = color;
    cell.px = px;
    cell.weight = weight;
    cell.onTap = std::move(onTap);
    return cell;
}

// Takes a PaletteColor and not a ColorRole because the severity, status and type colours are
// looked up per record. The pill flag is also what fitPillColumns goes by.
DashCell safetyPill(const QString& text, PaletteColor color, TapAction onTap)
{
    DashCell cell;
    cell.text = text;
    cell.color = color;
    cell.px = 11;
    cell.pill = true;
    cell.onTap = std::move(onTap);
    return cell;
}

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Must get as many titles as the stretch list has entries, and the same stretch list as the rows
// below it, or the columns no longer line up.
DashTableRow* safetyHeader(const QStringList& titles, const QList<int>& stretch)
{
    QList<DashCell> cells;
    for (const QString& title : titles)
        cells << safetyCell(title, ColorRole::Text2, {}, 11, QFont::Bold);
    return new DashTableRow(cells, stretch, true);
}

// Every row of a table gets the same column minimums: the widest pill of each pill column and
// the widest entry of the last ("操作") column, so a narrow window cuts texts, never a pill or
// the action, and the columns stay aligned.
void fitPillColumns(const QList<DashTableRow*>& rows)
{
    // Grows to the longest row. A text column stays at 0 and may shrink, while pills 40 and 52
    // wide in one column give every row a minimum of 52 there. Call it once all rows, the header
    // included, are collected, since a row added later would miss the minimum.
    QList<int> widths;
    for (const DashTableRow* row : rows)
        for (int i = 0; i < row->cellItems().size(); ++i) {
            if (widths.size() <= i)
                widths << 0;
            // The last column is included by position, as its entry is plain text and not a pill.
            if (row->cellItems()[i].pill || i == row->cellItems().size() - 1)
                widths[i] = std::max(widths[i], DashTableRow::contentWidth(row->cellItems()[i]));
        }
    for (DashTableRow* row : rows)
        row->setMinimumWidths(widths);
}

// The object name tells a failed list from an empty one; the look differs only in text and colour.
QWidget* safetyMessage(const char* name, const QString& text, ColorRole color)
{
    auto* label = new DashText(text, 13, QFont::Normal, color);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 18, 0, 18);
    return label;
}

// Holds a fixed position in the column, so the dashboard's render() can put new widgets there
// without touching the sections around it.
QVBoxLayout* safetySlot(QVBoxLayout* column)
{
    auto* slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    column->addLayout(slot);
    return slot;
}

} // namespace

// ---- SafetyTabCard ----

SafetyTabCard::SafetyTabCard(std::function<void(const QString&)> navigate, QWidget* parent)
    : Card(parent), m_navigate(std::move(navigate))
{
    setObjectName(QStringLiteral("safetyTabCard"));
    Card::Style style;
    style.borderColor = PaletteColor(ColorRole::Gold);
    style.padding = 14;
    setStyle(style);
    setAccessibleName(QStringLiteral("隐患通报列表"));
    body()->setSpacing(10);
    auto* heading = new DashText(QStringLiteral("隐患通报列表"), 15, QFont::Bold, ColorRole::Text, this);
    heading->setObjectName(QStringLiteral("safetyTabHeading"));
    body()->addWidget(heading);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // Chips are created once and outlive every list, so the focus on a chip survives a change of
    // tab or data.
    for (const SafetyTab& t : kSafetyTabs) {
        auto* chip = new SafetyTabChip(QString::fromUtf16(t.label), t.color, this);
        chip->setObjectName(QLatin1String(t.name));
        const Tab tab = t.tab;
        connect(chip, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    body()->addLayout(chips);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    body()->addLayout(m_content);
    // Gives the card content before the first setStates. It needs the chips and m_content, so it
    // comes last.
    render();
}

QString SafetyTabCard::statusLabel(const QString& code)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("reported"), QStringLiteral("已上报")},  {QStringLiteral("assigned"), QStringLiteral("已指派")},
        {QStringLiteral("rectifying"), QStringLiteral("整改中")}, {QStringLiteral("completed"), QStringLiteral("待验收")},
        {QStringLiteral("verified"), QStringLiteral("已闭环")},
    };
    // An unknown code is shown as it came, so a new status appears raw and not blank.
    return labels.value(code, code);
}

const QList<int>& SafetyTabCard::hazardStretch()
{
    // Column weights in the order of hazardCells: number, location, severity, responsible person,
    // status, deadline, action. They add up to 141, so 30 stands for about a fifth of the shared
    // width. A change in the number of cells needs a matching change here.
    static const QList<int> stretch{30, 30, 9, 30, 12, 20, 10};
    return stretch;
}

const QList<int>& SafetyTabCard::noticeStretch()
{
    // The same scheme for noticeCells, whose one pill, the type, is the fourth column with weight
    // 15.
    static const QList<int> stretch{30, 30, 30, 15, 30, 20, 10};
    return stretch;
}

QStringList SafetyTabCard::hazardCells(const Hazard& h)
{
    // hazardTable picks these texts by index, so their order is fixed by the code there. A missing
    // name and an empty one both end as "-"; the number and severity are shown as they are.
    return {h.hazardNo,         orDash(h.location),  h.severity, orDash(h.responsibleName.value_or(QString())),
            statusLabel(h.status), orDash(h.deadline), QStringLiteral("详情")};
}

QStringList SafetyTabCard::noticeCells(const Assessment& a)
{
    // assessList reads these by index too. The order has to match its header titles and
    // noticeStretch.
    return {a.assessNo,
            a.title,
            orDash(a.targetName.value_or(QString())),
            assessmentTypeLabel(a.assessType),
            orDash(a.issuerName.value_or(QString())),
            TimeFmt::displayUtcDate(a.createdAt),
            QStringLiteral("详情")};
}

// Takes both states together and rebuilds once. The chosen tab is kept, so a reload in the
// background doesn't move the user to another list.
void SafetyTabCard::setStates(const QueryState<QList<Hazard>>& hazards, const QueryState<QList<Assessment>>& notices)
{
    m_hazards = hazards;
    m_notices = notices;
    render();
}

void SafetyTabCard::selectTab(Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    render();
}

void SafetyTabCard::open(const QString& location) const
{
    // The card may be made without a navigate function; taps then do nothing.
    if (m_navigate)
        m_navigate(location);
}

// Rebuilds the list of the chosen tab. The focus has to be examined before the old list is hidden,
// because hiding a focused widget moves the focus away.
void SafetyTabCard::render()
{
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(kSafetyTabs[i].tab == m_tab);
        m_chips[i]->update();
    }
    QWidget* focused = QApplication::focusWidget();
    // Only focus inside the list counts here. A focused chip stays in place and needs no
    // restoring.
    const bool hadFocus = focused && isAncestorOf(focused) && !m_chips.contains(focused);
    const QString focusedName = hadFocus ? focused->objectName() : QString();
    // Deleting a layout item doesn't delete its widget, so the two are released separately. The
    // widget is hidden now, so it can't show beside the new list, and deleted once control is back
    // in the event loop.
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    QWidget* list = m_tab == Tab::Hazard ? hazardList() : m_tab == Tab::Assess ? assessList() : closedList();
    list->setParent(this);
    m_content->addWidget(list);
    // Shown explicitly, as a child added to a visible parent doesn't appear by itself at once, and
    // the focus may move into it below.
    list->show();
    // The keys stay with what they were on (its successor in the new list), else go to the tab.
    QWidget* successor = focusedName.isEmpty() ? nullptr : list->findChild<QWidget*>(focusedName);
    if (hadFocus)
        (successor && successor->focusPolicy() != Qt::NoFocus ? successor : m_chips[int(m_tab)])->setFocus(Qt::OtherFocusReason);
    // Skipped while the window isn't visible, for instance when the page is still being built. The
    // dashboard's own render() also orders the whole page after it has updated this card.
    if (QWidget* w = window(); w && w->isVisible())
        orderTabByLayout(this);
}

// The state of a list: a small spinner on the first load, the failure in the danger colour.
template<class T>
static QWidget* safetyStateView(const QueryState<QList<T>>& state)
{
    // Data from an earlier load rules out the failure text, and callers come here only without
    // data. A state with neither data nor error gets the spinner.
    if (state.hasError() && !state.valueOrNull())
        return safetyMessage("safetyListFailed", QStringLiteral("加载失败"), ColorRole::Danger);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("safetyListLoading"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 18, 0, 18);
    col->addWidget(new BusyIndicator(20, box), 0, Qt::AlignHCenter);
    return box;
}

// Makes a row for every hazard it is given; any cap is the caller's. The header goes first into
// both the column and `rows`, so its action title counts in the widths too.
QWidget* SafetyTabCard::hazardTable(const QList<Hazard>& hazards) const
{
    auto* table = new QWidget;
    auto* col = new QVBoxLayout(table);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QList<DashTableRow*> rows{safetyHeader({QStringLiteral("编号"), QStringLiteral("地点"), QStringLiteral("程度"),
                                 QStringLiteral("整改人"), QStringLiteral("状态"), QStringLiteral("期限"),
                                 QStringLiteral("操作")},
                                hazardStretch())};
    col->addWidget(rows.first());
    for (const Hazard& h : hazards) {
        const QString location = QStringLiteral("/hazard/detail/%1").arg(h.id);
        // Holds a copy of the location, as the loop's variables are gone when the tap happens. All
        // seven cells get the same action, so a tap on any of them opens the record.
        const TapAction tap = [this, location] { open(location); };
        const QStringList texts = hazardCells(h);
        auto* row = new DashTableRow({safetyCell(texts[0], ColorRole::Text, tap),
                                      safetyCell(texts[1], ColorRole::Text2, tap),
                                      safetyPill(texts[2], hazardSeverityColor(h.severity), tap),
                                      safetyCell(texts[3], ColorRole::Text2, tap),
                                      safetyPill(texts[4], hazardStatusColor(h.status), tap),
                                      safetyCell(texts[5], ColorRole::Text2, tap, 11),
                                      safetyCell(texts[6], ColorRole::Gold, tap, 12, QFont::Medium)},
                                     hazardStretch());
        row->setObjectName(QStringLiteral("safetyHazardRow"));
        col->addWidget(row);
        rows << row;
    }
    fitPillColumns(rows);
    return table;
}

QWidget* SafetyTabCard::hazardList() const
{
    // The order of the checks matters: no data means loading or failed, and only a list that has
    // arrived can be called empty.
    const QList<Hazard>* hazards = m_hazards.valueOrNull();
    if (!hazards)
        return safetyStateView(m_hazards);
    if (hazards->isEmpty())
        return safetyMessage("safetyListEmpty", QStringLiteral("暂无隐患记录"), ColorRole::Text2);
    QWidget* table = hazardTable(hazards->mid(0, kSafetyRows));
    // Compares the full list and not the five rows shown, which could never exceed the limit.
    if (hazards->size() > kSafetyLinkAbove) {
        auto* all = new DashTableLink(QStringLiteral("查看全部 →"), QString(), 13, QFont::DemiBold, ColorRole::Gold,
                                      false, table);
        all->setObjectName(QStringLiteral("safetyViewAll"));
        connect(all, &QAbstractButton::clicked, this, [this] { open(kHazardListRoute); });
        // The cast holds only while hazardTable gives its widget a QVBoxLayout; another layout
        // type there needs a change here.
        static_cast<QVBoxLayout*>(table->layout())->addSpacing(6);
        static_cast<QVBoxLayout*>(table->layout())->addWidget(all, 0, Qt::AlignRight);
    }
    return table;
}

// Filters the same hazard data as the first tab, so it needs no query of its own. It neither caps
// the rows nor adds a link: 30 closed hazards give 30 rows.
QWidget* SafetyTabCard::closedList() const
{
    const QList<Hazard>* hazards = m_hazards.valueOrNull();
    if (!hazards)
        return safetyStateView(m_hazards);
    QList<Hazard> closed;
    std::copy_if(hazards->begin(), hazards->end(), std::back_inserter(closed), isVerified);
    if (closed.isEmpty())
        return safetyMessage("safetyListEmpty", QStringLiteral("暂无已闭环记录"), ColorRole::Text2);
    return hazardTable(closed);
}

QWidget* SafetyTabCard::assessList() const
{
    // Reads the general notice list, not the officer's issued assessments behind the two
    // assessment figures, so the numbers need not agree.
    const QList<Assessment>* notices = m_notices.valueOrNull();
    if (!notices)
        return safetyStateView(m_notices);
    if (notices->isEmpty())
        return safetyMessage("safetyListEmpty", QStringLiteral("暂无通报记录"), ColorRole::Text2);
    auto* table = new QWidget;
    auto* col = new QVBoxLayout(table);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QList<DashTableRow*> rows{safetyHeader({QStringLiteral("编号"), QStringLiteral("标题"), QStringLiteral("被考核人"),
                                 QStringLiteral("类型"), QStringLiteral("下发人"), QStringLiteral("日期"),
                                 QStringLiteral("操作")},
                                noticeStretch())};
    col->addWidget(rows.first());
    for (const Assessment& a : notices->mid(0, kSafetyRows)) {
        const QString location = QStringLiteral("/safety/assessment/detail/%1").arg(a.id);
        const TapAction tap = [this, location] { open(location); };
        const QStringList texts = noticeCells(a);
        auto* row = new DashTableRow({safetyCell(texts[0], ColorRole::Text, tap),
                                      safetyCell(texts[1], ColorRole::Text, tap),
                                      safetyCell(texts[2], ColorRole::Text2, tap),
                                      safetyPill(texts[3], assessmentTypeColor(a.assessType), tap),
                                      safetyCell(texts[4], ColorRole::Text2, tap),
                                      safetyCell(texts[5], ColorRole::Text2, tap, 11),
                                      safetyCell(texts[6], ColorRole::Gold, tap, 12, QFont::Medium)},
                                     noticeStretch());
        row->setObjectName(QStringLiteral("safetyNoticeRow"));
        col->addWidget(row);
        rows << row;
    }
    // After the loop, so the type pills of all rows are measured; the link added below is no row
    // and takes no part.
    fitPillColumns(rows);
    if (notices->size() > kSafetyLinkAbove) {
        auto* all = new DashTableLink(QStringLiteral("查看全部 →"), QString(), 13, QFont::DemiBold, ColorRole::Gold,
                                      false, table);
        all->setObjectName(QStringLiteral("safetyViewAll"));
        connect(all, &QAbstractButton::clicked, this, [this] { open(kNoticeListRoute); });
        col->addSpacing(6);
        col->addWidget(all, 0, Qt::AlignRight);
    }
    return table;
}

// ---- SafetyOfficerDashboard ----

bool SafetyOfficerDashboard::deadlinePassed(const QString& deadline, const QDateTime& now)
{
    // Text that can't be parsed, or a year outside 1 to 9999, counts as not passed, so bad data
    // never raises the overdue figure.
    const std::optional<ParsedTime> t = TimeFmt::parse(deadline);
    if (!t || t->year < 1 || t->year > 9999)
        return false;
    const QDate day(int(t->year), t->month, t->day);
    const bool dateOnly = !deadline.contains(u'T') && !deadline.contains(u' ');
    // A deadline naming only the 10th passes at local midnight, when the 11th begins. That first
    // moment already counts as late, hence >= here.
    if (dateOnly) // the whole of that day is still in time
        return now >= QDateTime(day.addDays(1), QTime(0, 0), Qt::LocalTime);
    const QTime time(t->hour, t->minute, t->second, t->microsecond / 1000);
    // Tests whether an offset is present, not its value: an offset of 0 still means UTC, and only
    // a time without one is read as local.
    const QDateTime at = t->offsetSeconds ? QDateTime(day, time, Qt::OffsetFromUTC, *t->offsetSeconds)
                                          : QDateTime(day, time, Qt::LocalTime);
    // Strict, so a deadline equal to `now` is still in time.
    return at < now;
}

SafetyOfficerDashboard::HazardCounts SafetyOfficerDashboard::countHazards(const QList<Hazard>& hazards,
                                                                          const QDateTime& now)
{
    // Open and closed add up to the number of hazards, and overdue is a part of open. Four
    // hazards, one verified and one of the others past its deadline, give closed 1, open 3,
    // overdue 1.
    HazardCounts counts;
    for (const Hazard& h : hazards) {
        if (isVerified(h)) {
            ++counts.closed;
            // A closed hazard skips the deadline check, so it is not overdue however old its
            // deadline is.
            continue;
        }
        ++counts.open;
        if (!h.deadline.isEmpty() && deadlinePassed(h.deadline, now))
            ++counts.overdue;
    }
    return counts;
}

// The order of the calls gives the order on the page: the three slots, the shortcut cards, then
// the tabs. The slots start empty and are filled by render().
SafetyOfficerDashboard::SafetyOfficerDashboard(const PageContext& ctx, QWidget* parent) : HomeDashboard(ctx, parent)
{
    QVBoxLayout* column = addScrollColumn(QStringLiteral("safetyDashboardScroll"));
    QWidget* content = column->parentWidget();

    m_statsSlot = safetySlot(column);
    m_openSlot = safetySlot(column);
    m_overdueSlot = safetySlot(column);

    const auto pushRoute = [this](const QString& route) { push(route); };
    auto* cards = new QHBoxLayout;
    cards->setSpacing(0);
    for (const RoleShortcut& s : kSafetyCards)
        cards->addWidget(roleShortcutCard(s, pushRoute, content), 1);
    column->addLayout(cards);
    column->addWidget(roleWideShortcuts(kSafetyWideCards, QStringLiteral("safetyWideShortcuts"), pushRoute, content));

    // Created before the watches and the first render(), which uses m_tabs without a null check.
    m_tabs = new SafetyTabCard([this](const QString& route) { push(route); }, content);
    column->addWidget(m_tabs);
    column->addStretch(1);

    if (m_ctx.store) {
        Store& store = *m_ctx.store;
        // Watched with the same nullopt argument that render() reads with; a different one would
        // follow another query.
        store.watch(hazardListProvider(std::nullopt), this, [this] { render(); });
        store.watch(assessmentListProvider, this, [this] { render(); });
        store.watch(myIssuedAssessmentsProvider, this, [this] { render(); });
    }
    render();
}

QList<HomeRefreshTarget> SafetyOfficerDashboard::ownRefreshTargets() const
{
    // The same three queries that render() reads. One added there belongs here and among the
    // watches as well.
    return {{"hazardListProvider", &invalidateAll<hazardListProvider>},
            {"assessmentListProvider", &invalidateAll<assessmentListProvider>},
            {"myIssuedAssessmentsProvider", &invalidateAll<myIssuedAssessmentsProvider>}};
}

// Without a store the three states stay as constructed, and the page is still drawn from them.
void SafetyOfficerDashboard::render()
{
    QueryState<QList<Hazard>> hazardState;
    QueryState<QList<Assessment>> noticeState;
    QueryState<QList<Assessment>> issuedState;
    if (m_ctx.store) {
        Store& store = *m_ctx.store;
        hazardState = store.read(hazardListProvider(std::nullopt));
        noticeState = store.read(assessmentListProvider);
        issuedState = store.read(myIssuedAssessmentsProvider);
    }
    const SafetyQuery<QList<Hazard>> hazards = safetyQueryOf(hazardState);
    const SafetyQuery<QList<Assessment>> issued = safetyQueryOf(issuedState);
    // Taken once, so every hazard in this pass is measured against the same moment.
    const QDateTime now = Clock::now();

    // While either list has no data yet every figure waits; once neither is on its way, a
    // failed one says so and the other shows its figures.
    const bool waiting = hazards.pending || issued.pending;
    // If the hazards failed and the issued list holds two pending entries, the hazard figures show
    // a dash and the pending one shows 2. While either list is pending, all five show dots.
    const auto shown = [&](const auto& query, int count) {
        if (waiting)
            return kSafetyLoadingValue;
        return query.failed ? kSafetyFailedValue : QString::number(count);
    };
    // Without data the counts are all zero; the text from `shown` and the override of the alerts
    // below keep those zeros from being read as results.
    const HazardCounts counts = hazards.value ? countHazards(*hazards.value, now) : HazardCounts();
    int pending = 0;
    int rejected = 0;
    if (issued.value) {
        for (const Assessment& a : *issued.value) {
            // Each comparison adds 1 when it holds. Entries with another status count in neither
            // figure.
            pending += a.status == u"pending";
            rejected += a.status == u"rejected";
        }
    }

    const auto stat = [this](const QString& value, const QString& label, const char* icon, int count, ColorRole color,
                             const QString& route) {
        // A count of zero takes the plain text colour; the given colour appears from 1 on.
        return static_cast<QWidget*>(new StatValueItem(value, label, QString::fromLatin1(icon),
                                                       PaletteColor(count > 0 ? color : ColorRole::Text),
                                                       [this, route] { push(route); }));
    };
    auto* stats = new StatsRow({
        stat(shown(hazards, counts.open), QStringLiteral("待处理隐患"), "report_problem", counts.open,
             ColorRole::Warning, kHazardListRoute),
        stat(shown(hazards, counts.overdue), QStringLiteral("已逾期"), "alarm", counts.overdue, ColorRole::Danger,
             kHazardListRoute),
        stat(shown(hazards, counts.closed), QStringLiteral("已闭环"), "task_alt", counts.closed, ColorRole::Success,
             kHazardListRoute),
        stat(shown(issued, pending), QStringLiteral("待审批考核"), "pending_actions", pending, ColorRole::Warning,
             kNoticeListRoute),
        stat(shown(issued, rejected), QStringLiteral("被驳回考核"), "gpp_bad", rejected, ColorRole::Danger,
             kNoticeListRoute),
    });
    stats->setObjectName(QStringLiteral("safetyStats"));
    place(m_statsSlot, stats);

    QString openMessage = counts.open == 0 ? QStringLiteral("暂无待处理隐患")
                                           : QStringLiteral("%1 条隐患待指派/整改/验收").arg(counts.open);
    QString overdueMessage = counts.overdue == 0 ? QStringLiteral("暂无逾期隐患")
                                                 : QStringLiteral("%1 条隐患已超整改期限，请督办").arg(counts.overdue);
    ColorRole openColor = counts.open == 0 ? ColorRole::Success : ColorRole::Warning;
    ColorRole overdueColor = counts.overdue == 0 ? ColorRole::Success : ColorRole::Danger;
    std::optional<int> openCount = dashCount(counts.open);
    std::optional<int> overdueCount = dashCount(counts.overdue);
    // Replaces the messages made from the counts, which mean nothing without hazard data, and
    // drops both badges. A failure of the issued list alone doesn't come here, as the alerts are
    // about hazards only.
    if (waiting || hazards.failed) {
        openMessage = overdueMessage = waiting ? QStringLiteral("加载中...") : QStringLiteral("加载失败");
        openCount = overdueCount = std::nullopt;
        if (!waiting)
            openColor = overdueColor = ColorRole::Danger;
    }
    auto* openAlert = new AlertCard(QStringLiteral("report_problem"), QStringLiteral("待处理隐患"), openMessage,
                                    openColor, openCount, [this] { push(kHazardListRoute); });
    openAlert->setObjectName(QStringLiteral("safetyOpenAlert"));
    place(m_openSlot, openAlert);
    auto* overdueAlert = new AlertCard(QStringLiteral("alarm"), QStringLiteral("已逾期隐患"), overdueMessage,
                                       overdueColor, overdueCount, [this] { push(kHazardListRoute); });
    overdueAlert->setObjectName(QStringLiteral("safetyOverdueAlert"));
    place(m_overdueSlot, overdueAlert);

    // Passes the raw states, not the combined `waiting`, so a list that has arrived can be shown
    // while the figures still wait for the other query.
    m_tabs->setStates(hazardState, noticeState);
    // Comes last, since the figures, the alerts and the tab list have just been replaced by new
    // widgets.
    orderTabByLayout(this);
}

#include "moc_safety_dashboard.cpp"
