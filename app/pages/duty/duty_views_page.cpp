/*
 * Shows the duty data of one date and exports a range of dates as a spreadsheet. m_moment drives
 * the page: its date becomes m_watched, the key under which the reports are watched, read and
 * handed to the map, so step() changes the moment and leaves the rest to watchDate(). Each change
 * of the watched data leads to render(), which fills the column through renderContent(). The
 * export runs apart from this: openExport() waits for the dialog's answer and passes it to
 * exportXlsx(), which downloads the file and reports the outcome. The login state decides whether
 * the export button is visible.
 */
#include "pages/duty/duty_views_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "models/user.h"
#include "pages/duty/duty_map_page.h"
#include "pages/duty/duty_page_parts.h"
#include "pages/duty/duty_user_reports_page.h"
#include "providers/auth_provider.h"
#include "providers/duty_provider.h"
#include "services/download_service.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/tap_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>


namespace {

// Fixed bounds for both date fields of the export dialog. pickerRangeHolding receives them with
// the date the field shows and returns the bounds the picker gets.
const QDate kExportPickerFirst(2026, 1, 1);
const QDate kExportPickerLast(2030, 1, 1);
// Being 64 bits wide, it makes the product in step() 64 bits wide as well, although the number of
// days is an int.
constexpr qint64 kDaySeconds = 86400;

QString dayText(QDate day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// The first character of the name in gold on a gold-tinted circle.
class DutyInitialBadge : public QWidget {
public:
    // An empty name gives an empty initial, and the badge is then just the tinted circle.
    DutyInitialBadge(const QString& name, QWidget* parent) : QWidget(parent), m_initial(name.left(1))
    {
        setFixedSize(36, 36);
    }

protected:
    // Draws the circle first and the letter over it. The transparency is set on a local copy of
    // the colour, so the letter keeps full gold. The pen is off for the circle, which would
    // otherwise get an outline, and has to be set again before the text.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppColors::gold();
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        QFont font = appFont(15);
        font.setBold(true);
        p.setFont(font);
        p.setPen(AppColors::gold());
        p.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
};

QLabel* heading(const QString& text, QWidget* parent)
{
    QLabel* label = roleLabel(text, 15, "gold", parent, QFont::Bold);
    // In line with the cards' boxes, which keep room for their shadows.
    label->setContentsMargins(4, 6, 0, 0);
    return label;
}

} // namespace

// ---- the export dialog ------------------------------------------------------------------------

DutyExportDialog::DutyExportDialog(QDate today, QWidget* parent)
    : ModalDialog(QStringLiteral("导出值班报备"), parent),
      m_from(today.year(), today.month(), 1),
      m_to(today.year(), today.month(), today.daysInMonth())
{
    setObjectName(QStringLiteral("dutyExportDialog"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_fromField = new DateFilterButton(QStringLiteral("开始日期"), this, true);
    m_fromField->setObjectName(QStringLiteral("dutyExportFrom"));
    m_fromField->setCaptionShown(true);
    m_toField = new DateFilterButton(QStringLiteral("结束日期"), this, true);
    m_toField->setObjectName(QStringLiteral("dutyExportTo"));
    m_toField->setCaptionShown(true);
    for (DateFilterButton* field : {m_fromField, m_toField})
        field->setMinimumWidth(200);
    // Both fields share one coroutine; the flag tells it which end of the range to read and to
    // replace.
    connect(m_fromField, &QPushButton::clicked, this, [this] { spawn(this, pickDate(true)); });
    connect(m_toField, &QPushButton::clicked, this, [this] { spawn(this, pickDate(false)); });
    row->addWidget(m_fromField, 1);
    row->addWidget(m_toField, 1);
    body()->addLayout(row);
    // The members already hold the first and last day of today's month, and these calls write them
    // into the fields, which must exist by now. With today at 2026-02-10 the fields show
    // 2026-02-01 and 2026-02-28.
    setFrom(m_from);
    setTo(m_to);

    addButton(QStringLiteral("取消"), [this] { dismiss(); })->setObjectName(QStringLiteral("dutyExportCancel"));
    // The answer: the table's type, then the two dates as they stand.
    auto answer = [this](const char* type) {
        // The inner lambda runs at the click, so it takes the dates as they are then and not as
        // they were when the button was made. The type is captured as a pointer, which is sound
        // because the callers pass string literals. openExport() relies on this order and on there
        // being three entries.
        return [this, type] { finish(QVariantList{QString::fromLatin1(type), m_from, m_to}); };
    };
    m_duty = addButton(QStringLiteral("值班表"), answer("duty"), DialogButton::Filled);
    m_duty->setObjectName(QStringLiteral("dutyExportDuty"));
    m_duty->setProperty("fill", AppPalette::roleName(ColorRole::Success));
    m_report = addButton(QStringLiteral("报备明细"), answer("report"), DialogButton::Filled);
    m_report->setObjectName(QStringLiteral("dutyExportReport"));
    m_report->setProperty("fill", AppPalette::roleName(ColorRole::Gold));
}

// Member and field change together here. The answer is built from the member, so a date set on the
// field alone would be shown but not exported.
void DutyExportDialog::setFrom(QDate day)
{
    m_from = day;
    m_fromField->setDate(dayText(day));
}

void DutyExportDialog::setTo(QDate day)
{
    m_to = day;
    m_toField->setDate(dayText(day));
}

// Opens the picker on the chosen end's present date. If the dialog is gone by the time the picker
// closes, or no date was picked, nothing is changed.
QCoro::Task<void> DutyExportDialog::pickDate(bool from)
{
    QPointer<DutyExportDialog> self(this);
    const QDate shown = from ? m_from : m_to;
    const auto [first, last] = pickerRangeHolding(kExportPickerFirst, kExportPickerLast, shown);
    const std::optional<QDate> picked = co_await showDatePicker(this, shown, first, last);
    if (!self || !picked)
        co_return;
    // The range is sent as chosen, even with its start after its end.
    if (from)
        setFrom(*picked);
    else
        setTo(*picked);
}

// ---- the page -------------------------------------------------------------------------------

DutyViewsPage::DutyViewsPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_moment(Clock::now())
{
    setObjectName(QStringLiteral("dutyViewsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("值班报备"), m_ctx.router, this);
    m_export = new IconButton(QStringLiteral("download"), ColorRole::Gold, QStringLiteral("导出Excel"), 40, bar);
    m_export->setObjectName(QStringLiteral("dutyExportAction"));
    connect(m_export, &QToolButton::clicked, this, [this] { spawn(this, openExport()); });
    bar->addAction(m_export);
    m_map = new IconButton(QStringLiteral("map"), ColorRole::Gold, QStringLiteral("汇总全览"), 40, bar);
    m_map->setObjectName(QStringLiteral("dutySummaryMapAction"));
    connect(m_map, &QToolButton::clicked, this, &DutyViewsPage::openSummaryMap);
    bar->addAction(m_map);
    column->addWidget(bar);

    m_bar = new DutyDateBar("gold", this);
    m_bar->setObjectName(QStringLiteral("dutyViewsDateBar"));
    connect(m_bar, &DutyDateBar::stepRequested, this, &DutyViewsPage::step);
    column->addWidget(m_bar);

    const ScrollColumn content = pageScrollColumn(QStringLiteral("dutyViewsScroll"), 8, QMargins(12, 4, 12, 12));
    content.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = content.column->parentWidget();
    m_column = content.column;
    m_view = new AsyncView(content.scroll, this);
    m_view->setObjectName(QStringLiteral("dutyViewsBody"));
    column->addWidget(m_view, 1);

    // The button is shown or hidden again whenever the login state changes, for instance when the
    // user is loaded after the page opens. The call below covers the state that already exists.
    m_store.watch(authProvider, this, [this] { renderActions(); });
    renderActions();
    // Comes last because it also renders, which needs the date bar, the view and the column.
    // m_watched is still empty here, so this first call subscribes without dropping an earlier
    // subscription.
    watchDate();
}

// Any one of the four roles is enough. renderActions() uses the answer to decide whether the
// export button is visible.
bool DutyViewsPage::mayExport(const User& user)
{
    return user.isAdmin() || user.isLeader() || user.isDeptLeader() || user.isDispatcher();
}

// Keeps one entry for each user id, in the order the ids first appear: reports by users 7, 3 and 7
// give the persons 7 and 3. The name comes from the first report, and a different name in a later
// one is ignored. Only a missing name is replaced; one that is present but empty stays empty.
QList<DutyReportPerson> DutyViewsPage::personsOf(const QList<DutyReport>& reports)
{
    QList<DutyReportPerson> persons;
    for (const DutyReport& r : reports) {
        const bool known = std::any_of(persons.cbegin(), persons.cend(),
                                       [&](const DutyReportPerson& p) { return p.userId == r.userId; });
        if (!known)
            persons.append({r.userId, r.userName.value_or(QStringLiteral("用户%1").arg(r.userId))});
    }
    return persons;
}

// A missing name leaves the separator in place: a run from 20:00 to 21:30 without one begins with
// ": 20:00-21:30".
QString DutyViewsPage::runLine(const DutyVehicleOp& run)
{
    return run.userName.value_or(QString()) + QStringLiteral(": ") + run.startTime + QLatin1Char('-') + run.endTime
         + QLatin1Char(' ') + run.workContent;
}

// Both dates travel as yyyy-MM-dd text in the order given, and the type is passed on unchanged.
ExportBody DutyViewsPage::exportFields(QDate from, QDate to, const QString& type)
{
    ExportBody body;
    body.text("date_from", dayText(from)).text("date_to", dayText(to)).text("type", type);
    return body;
}

// A type other than "duty" gets the label of the report table. The table "duty" for August 2026 is
// saved as "值班表_2026-08-01_2026-08-31.xlsx".
QString DutyViewsPage::exportFileName(QDate from, QDate to, const QString& type)
{
    const QString label = type == u"duty" ? QStringLiteral("值班表") : QStringLiteral("报备明细");
    return QStringLiteral("%1_%2_%3.xlsx").arg(label, dayText(from), dayText(to));
}

// The text serves both as the key of the reports provider and as the date in the bar, so changing
// its format changes what is requested.
QString DutyViewsPage::date() const
{
    return TimeFmt::date(m_moment);
}

void DutyViewsPage::step(int days)
{
    // Forward only from a moment that has passed: one day past today at the most. The moment
    // the page opened at counts as passed, however little time has gone by since.
    if (days > 0 && m_moment > Clock::now())
        return;
    // The time of day moves along with the date. A page opened on 2026-08-10 at 21:00 can step to
    // 2026-08-11 21:00 at once; a further step forward is refused until that moment has come.
    // Steps back are not limited.
    m_moment = m_moment.addSecs(days * kDaySeconds);
    watchDate();
}

// Moves the subscription to the current date and redraws. The old key is released before m_watched
// is overwritten, since it could not be found afterwards and its changes would go on triggering
// renders. An unchanged date keeps its subscription, so the page is not subscribed twice.
void DutyViewsPage::watchDate()
{
    const QString shown = date();
    if (shown != m_watched) {
        if (!m_watched.isEmpty())
            m_store.unwatch(dutyReportsProvider(m_watched), this);
        m_watched = shown;
        m_store.watch(dutyReportsProvider(m_watched), this, [this] { render(); });
    }
    m_bar->setDate(shown);
    // The exact opposite of the test in step(), so the button is enabled just when a step forward
    // would be accepted. The two conditions have to be changed together.
    m_bar->setForwardEnabled(m_moment <= Clock::now());
    // Reads under m_watched, so it must follow the assignment above.
    render();
}

void DutyViewsPage::renderActions()
{
    const std::optional<User>& user = m_store.read(authProvider).state().user;
    // Without a logged-in user the button is hidden, and the role test is not reached.
    m_export->setVisible(user && mayExport(*user));
}

// Turns the state of the watched date into what the view shows. Loading and failure return before
// the column is cleared, so the earlier content is still in it when they end.
void DutyViewsPage::render()
{
    const auto& q = m_store.read(dutyReportsProvider(m_watched));
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_view->showError(QStringLiteral("加载失败: ") + errorText(q.errorMessage()), false);
        return;
    }
    clearColumn(m_column);
    // No result at all is a different case from a result with empty lists. Here a single text
    // stands in the middle of the page, held there by the stretches around it; empty lists go to
    // renderContent(), where each section has its own text.
    if (!q.value()) {
        QLabel* none = roleLabel(QStringLiteral("暂无数据"), 14, "text2", m_list);
        none->setObjectName(QStringLiteral("dutyViewsNone"));
        none->setAlignment(Qt::AlignCenter);
        m_column->addStretch(1);
        m_column->addWidget(none);
        m_column->addStretch(1);
    } else {
        renderContent(*q.value());
    }
    m_view->showData();
}

// Fills the column, which render() has just cleared, from top to bottom: the duty card, the
// persons who reported and the emergency runs. It appends without clearing, so calling it on its
// own would add a second set.
void DutyViewsPage::renderContent(const DutyReportsResult& result)
{
    // Who was to be on duty, and who switched it on.
    auto* card = new Card(Card::Style{.padding = 14}, m_list);
    card->setObjectName(QStringLiteral("dutyViewsCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(QStringLiteral("shield"), 22, ColorRole::Gold, card));
    // The planned and the actual person can each be absent. A missing rotation person shows as
    // "-", and a missing switch user is shown as the switch not having been turned on.
    const QString rotation = result.rotationUser ? result.rotationUser->name : QStringLiteral("-");
    const QString onDuty = result.switchUser ? result.switchUser->name : QStringLiteral("未开开关");
    // Both names go into one arg() call, which fills the places in a single pass, so a name that
    // happens to contain "%2" is not taken for a placeholder.
    QLabel* line = roleLabel(QStringLiteral("循环值班：%1    实际值班：%2").arg(rotation, onDuty), 14, "text", card);
    line->setObjectName(QStringLiteral("dutyViewsDutyLine"));
    line->setWordWrap(true);
    row->addWidget(line, 1);
    card->body()->addLayout(row);
    m_column->addWidget(card);

    m_column->addWidget(heading(QStringLiteral("报备记录"), m_list));
    const QList<DutyReportPerson> persons = personsOf(result.reports);
    if (persons.isEmpty()) {
        QLabel* none = roleLabel(QStringLiteral("暂无报备"), 12, "text2", m_list);
        none->setObjectName(QStringLiteral("dutyViewsNoReports"));
        m_column->addWidget(none);
    }
    for (const DutyReportPerson& person : persons) {
        // The person is captured by value, because the list it comes from ends with this method
        // while the card can be tapped much later.
        auto* entry = new TapCard(
            Card::Style{.padding = 10},
            [this, person] {
                // The router is the context here, where the page's own coroutines use the page:
                // the push being run belongs to the router. The history page is created at the
                // tap, so each visit starts with a new one.
                spawn(m_ctx.router,
                      m_ctx.router->pushPageForResult(new DutyUserReportsPage(m_ctx, person.userId, person.name)));
            },
            m_list);
        entry->setObjectName(QStringLiteral("dutyPerson_%1").arg(person.userId));
        // A name that is present but empty gets past personsOf(), so the id stands in for it here
        // and a screen reader still has something to say.
        entry->setAccessibleName(person.name.isEmpty() ? QStringLiteral("用户%1").arg(person.userId) : person.name);
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(new DutyInitialBadge(person.name, entry));
        QLabel* name = roleLabel(person.name, 14, "text", entry, QFont::Bold);
        name->setObjectName(QStringLiteral("dutyPersonName"));
        line->addWidget(name, 1);
        line->addWidget(new IconView(QStringLiteral("chevron_right"), 20, ColorRole::Text2, entry));
        entry->body()->addLayout(line);
        m_column->addWidget(entry);
    }

    m_column->addWidget(heading(QStringLiteral("应急抢险出车"), m_list));
    if (result.vehicleOps.isEmpty()) {
        QLabel* none = roleLabel(QStringLiteral("暂无出车记录"), 12, "text2", m_list);
        none->setObjectName(QStringLiteral("dutyViewsNoRuns"));
        m_column->addWidget(none);
    }
    for (const DutyVehicleOp& run : result.vehicleOps) {
        auto* box = new Card(Card::Style{.padding = 10}, m_list);
        box->setObjectName(QStringLiteral("dutyViewsRun"));
        QLabel* text = roleLabel(runLine(run), 13, "text", box);
        text->setObjectName(QStringLiteral("dutyViewsRunLine"));
        text->setWordWrap(true);
        box->body()->addWidget(text);
        m_column->addWidget(box);
    }
    m_column->addStretch(1);
}

// Uses the reports of the date on display. There may be no value yet, or the value may itself be
// empty; each is tested before the dereference, and the tap then does nothing.
void DutyViewsPage::openSummaryMap()
{
    const auto& q = m_store.read(dutyReportsProvider(m_watched));
    if (!q.hasValue() || !q.value())
        return;
    openDutyMap(m_ctx, q.value()->reports, true);
}

// Runs the dialog and hands its answer on. The dialog is created anew each time with today's date,
// so a range chosen earlier is not remembered. The download is awaited, so this completes only
// when the export has ended.
QCoro::Task<void> DutyViewsPage::openExport()
{
    QPointer<DutyViewsPage> self(this);
    const std::optional<QVariant> answer = co_await showOverlay(this, new DutyExportDialog(Clock::now().date()));
    if (!self || !answer)
        co_return;
    const QVariantList chosen = answer->toList();
    // Protects the indexing below, which takes the type from position 0 and the dates from 1 and
    // 2.
    if (chosen.size() != 3)
        co_return;
    co_await exportXlsx(chosen[1].toDate(), chosen[2].toDate(), chosen[0].toString());
}

// The arguments are taken by value because the coroutine outlives the expression that called it,
// and references could dangle once it suspends. Page and router are held through QPointers, which
// turn null if either is destroyed during the download.
QCoro::Task<void> DutyViewsPage::exportXlsx(QDate from, QDate to, QString type)
{
    QPointer<DutyViewsPage> self(this);
    QPointer<Router> router(m_ctx.router);
    DownloadService& downloads = m_store.appContext().downloads();
    std::optional<QString> failure;
    try {
        co_await downloads.downloadXlsx(QStringLiteral("/duty/export"), exportFields(from, to, type),
                                                  exportFileName(from, to, type));
    } catch (...) {
        // The text is read while the exception is still current and shown further down, so that a
        // failed download also passes the check for an open page before a message appears.
        failure = errorText(std::current_exception());
    }
    if (!dutyPageOpen(self, router))
        co_return;
    if (failure)
        showDangerSnackBar(this, prefixedFailure(QStringLiteral("导出失败: "), *failure));
    else
        showColoredSnackBar(this, QStringLiteral("导出成功"), PaletteColor(ColorRole::Success));
}

#include "moc_duty_views_page.cpp"
