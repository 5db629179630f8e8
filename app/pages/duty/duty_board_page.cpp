/*
 * Lists who has reported on one date, with the reported and total counts in the date bar, all
 * drawn from the store. m_date is the key to the data: watchDate() subscribes to that date's
 * provider and draws, and a store notification leads back into render(). A change of date, by a
 * step or at midnight, first drops the old date's watch, then sets m_date, then calls watchDate().
 * In another order the unwatch would name the wrong date and the old watch would stay.
 */
#include "pages/duty/duty_board_page.h"

#include "core/clock.h"
#include "core/day_watch.h"
#include "core/app_error.h"
#include "pages/duty/duty_page_parts.h"
#include "providers/duty_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace {

// Formatting and parsing of m_date share this pattern, so stepped() can read back what the
// constructor or an earlier step wrote.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// One person of the board: a ticked circle, the name and "<status> <time>" in the status's
// colour once reported; an empty circle, the name and "未报备" in text2 otherwise.
QWidget* boardRow(const DutyBoardItem& item, QWidget* parent)
{
    const bool reported = item.reported();
    // A missing status becomes an empty string, which gets statusLook()'s fallback; for an
    // unreported person the tests of `reported` below put fixed texts and colours in its place.
    const auto [statusText, role] = DutyBoardPage::statusLook(item.status.value_or(QString()));
    Card::Style style;
    style.padding = 12;
    style.color = PaletteColor(ColorRole::Surface, reported ? 1.0 : 0.45);
    style.borderColor = reported ? PaletteColor(role, 0.45) : PaletteColor(ColorRole::Border);
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("dutyBoardRow"));
    const QString state = reported ? statusText + QLatin1Char(' ') + item.timeText() : QStringLiteral("未报备");
    card->setAccessibleName(item.name + QLatin1Char(' ') + state);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(reported ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"), 20,
                                reported ? PaletteColor(role) : PaletteColor(ColorRole::Text2), card));
    QLabel* name = roleLabel(item.name, 14, reported ? "text" : "text2", card, reported ? QFont::Bold : QFont::Normal);
    name->setObjectName(QStringLiteral("dutyBoardName"));
    row->addWidget(name, 1);
    QLabel* status = roleLabel(state, 13, "text2", card, reported ? QFont::Bold : QFont::Normal);
    status->setObjectName(QStringLiteral("dutyBoardStatus"));
    // The label is created in text2 and its role is then replaced by name, so a "working" report
    // reads in Gold while an unreported row stays in Text2.
    status->setProperty("fg", AppPalette::roleName(reported ? role : ColorRole::Text2));
    row->addWidget(status);
    card->body()->addLayout(row);
    return card;
}

} // namespace

// The store is kept by reference, so ctx.store must be set and must outlive the page.
DutyBoardPage::DutyBoardPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_store(*ctx.store), m_date(Clock::now().date().toString(kDateFormat))
{
    setObjectName(QStringLiteral("dutyBoardPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("报备全览"), ctx.router, this));

    m_bar = new DutyDateBar("text", this);
    m_bar->setObjectName(QStringLiteral("dutyBoardDateBar"));
    connect(m_bar, &DutyDateBar::stepRequested, this, &DutyBoardPage::step);
    column->addWidget(m_bar);

    const ScrollColumn content = pageScrollColumn(QStringLiteral("dutyBoardScroll"), 6, QMargins(12, 4, 12, 12));
    content.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The widget carrying the scrolled column is kept as the parent for the rows and the empty
    // text that render() creates.
    m_list = content.column->parentWidget();
    m_column = content.column;
    m_view = new AsyncView(content.scroll, this);
    m_view->setObjectName(QStringLiteral("dutyBoardBody"));
    column->addWidget(m_view, 1);

    // Left open on today's board across midnight, it moves on to the new today; a date the user
    // stepped to stays.
    auto* day = new DayWatch(this);
    m_dayWatch = day;
    QString shownToday = day->today();
    connect(day, &DayWatch::dayChanged, this, [this, day, shownToday]() mutable {
        // The exchange comes before the test, so the remembered day advances even when the user is
        // looking at another date. Open on 2024-05-10 at midnight, the board moves to 2024-05-11;
        // stepped back to 2024-05-08 it stays, and shownToday is 2024-05-11 for the next
        // comparison.
        const QString was = std::exchange(shownToday, day->today());
        if (m_date != was)
            return;
        m_store.unwatch(dutyBoardProvider(m_date), this);
        m_date = shownToday;
        watchDate();
    });
    // Comes last because it draws at once and needs the bar, the column and the view in place.
    watchDate();
}

std::optional<QString> DutyBoardPage::stepped(const QString& date, int days, const QDateTime& now)
{
    const QDate day = QDate::fromString(date, kDateFormat);
    const QDateTime moved = QDateTime(day, QTime(0, 0)).addSecs(qint64(days) * 24 * 3600);
    // With now at 2024-05-10 15:00, a step from 05-09 lands on 05-10 00:00 and passes, while a
    // step from 05-10 lands on 05-11 00:00 and is refused. Steps back are not limited.
    if (days >= 1 && moved > now)
        return std::nullopt;
    return moved.date().toString(kDateFormat);
}

std::pair<QString, ColorRole> DutyBoardPage::statusLook(const QString& status)
{
    if (status == u"working")
        return {QStringLiteral("值班中"), ColorRole::Gold};
    if (status == u"home")
        return {QStringLiteral("已到家"), ColorRole::Success};
    if (status == u"dorm")
        return {QStringLiteral("已回宿舍"), ColorRole::Info};
    if (status == u"overtime")
        return {QStringLiteral("加班中"), ColorRole::Warning};
    return {QString(), ColorRole::Text2};
}

// A refused step or an unchanged date returns before the watch is touched, so the current
// subscription stays as it is.
void DutyBoardPage::step(int days)
{
    const std::optional<QString> next = stepped(m_date, days, Clock::now());
    if (!next || *next == m_date)
        return;
    m_store.unwatch(dutyBoardProvider(m_date), this);
    m_date = *next;
    watchDate();
}

// Expects the previous date's watch to be gone. The direct render() shows what the store holds for
// the new date without waiting for a notification.
void DutyBoardPage::watchDate()
{
    m_bar->setDate(m_date);
    m_store.watch(dutyBoardProvider(m_date), this, [this] { render(); });
    render();
}

void DutyBoardPage::render()
{
    const auto& q = m_store.read(dutyBoardProvider(m_date));
    // Two levels of absence: the pointer is null while the query has no value, and the optional
    // behind it is empty when there is no board. The first clears the note, the second gives "已报
    // 0/0"; 3 reports among 8 people give "已报 3/8".
    const std::optional<DutyBoard>* board = q.hasValue() ? &q.value() : nullptr;
    m_bar->setNote(board ? std::optional<QString>(QStringLiteral("已报 %1/%2")
                                                      .arg(*board ? (*board)->reportedCount : 0)
                                                      .arg(*board ? (*board)->totalCount : 0))
                         : std::nullopt);
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_view->showError(QStringLiteral("加载失败：") + errorText(q.errorMessage()), false, ColorRole::Text2);
        return;
    }
    clearColumn(m_column);
    // m_rows holds plain pointers to the old rows, so it is emptied together with the column.
    m_rows.clear();
    const QList<DutyBoardItem> items = *board ? (*board)->items : QList<DutyBoardItem>();
    if (items.isEmpty()) {
        QLabel* empty = roleLabel(QStringLiteral("暂无驾驶员"), 14, "text2", m_list);
        empty->setObjectName(QStringLiteral("dutyBoardEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        m_column->addWidget(empty);
    }
    for (const DutyBoardItem& item : items) {
        QWidget* row = boardRow(item, m_list);
        m_column->addWidget(row);
        m_rows.append(row);
    }
    m_column->addStretch(1);
    m_view->showData();
}

#include "moc_duty_board_page.cpp"
