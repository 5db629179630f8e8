/*
 * Lets the user switch today's duty on or off and, while it is theirs, keep the list of the
 * night's vehicle runs. What is shown comes from two store queries: today's duty drives render(),
 * and the reports of the date in m_reportsDate drive renderRuns(). User actions run as spawned
 * coroutines that send the change through DutyActions; they don't edit the shown duty or rows
 * themselves. Since the page or dialog can be destroyed during a co_await, the ones that touch it
 * afterwards hold a QPointer and test it first.
 */
#include "pages/duty/duty_on_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/day_watch.h"
#include "core/spawn.h"
#include "pages/duty/duty_page_parts.h"
#include "providers/duty_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/tap_card.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>


namespace {

// One run of the night: a truck, "<start> - <end>" over the work, and the delete button.
// Tapping the row opens the run.
class DutyRunRow : public TapCard {
public:
    // The object names carry the run's id; DutyOnPage::deleteButton() finds the button by that
    // name, so the two patterns must stay the same. The open callback goes to the card, while the
    // delete button has a click handler of its own.
    DutyRunRow(const DutyVehicleOp& run, std::function<void()> open, std::function<void()> remove, QWidget* parent)
        : TapCard(Style{.padding = 12}, std::move(open), parent)
    {
        setObjectName(QStringLiteral("dutyRun_%1").arg(run.id));
        const QString title = run.startTime + QStringLiteral(" - ") + run.endTime;
        setAccessibleName(QStringLiteral("出车记录 ") + title + QLatin1Char(' ') + run.workContent);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new IconView(QStringLiteral("local_shipping"), 22, ColorRole::Gold, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        QLabel* head = roleLabel(title, 14, "text", this, QFont::DemiBold);
        head->setObjectName(QStringLiteral("dutyRunTitle"));
        texts->addWidget(head);
        QLabel* work = roleLabel(run.workContent, 12, "text2", this);
        work->setObjectName(QStringLiteral("dutyRunWork"));
        work->setWordWrap(true);
        texts->addWidget(work);
        row->addLayout(texts, 1);
        m_delete = new IconButton(QStringLiteral("delete_outline"), ColorRole::Danger,
                                  QStringLiteral("删除出车记录 ") + title, 36, this);
        m_delete->setObjectName(QStringLiteral("dutyRunDelete_%1").arg(run.id));
        QObject::connect(m_delete, &QToolButton::clicked, this, [remove = std::move(remove)] { remove(); });
        row->addWidget(m_delete);
        body()->addLayout(row);
    }

    IconButton* deleteButton() const { return m_delete; }

private:
    IconButton* m_delete;
};

QLineEdit* dutyRunField(const QString& label, const QString& value, QVBoxLayout* column, QWidget* parent)
{
    QLabel* caption = roleLabel(label, 13, "text2", parent);
    column->addWidget(caption);
    auto* field = new QLineEdit(value, parent);
    field->setAccessibleName(label);
    // The buddy ties the caption to its field, so the label serves as the field's description for
    // assistive tools.
    caption->setBuddy(field);
    column->addWidget(field);
    return field;
}

} // namespace

// ---- the run dialog ---------------------------------------------------------------------------

DutyRunDialog::DutyRunDialog(Store& store, std::optional<DutyVehicleOp> run, QString runDate, QWidget* parent)
    : ModalDialog(run ? QStringLiteral("编辑出车记录") : QStringLiteral("新增出车记录"), parent), m_store(store),
      m_runDate(std::move(runDate))
{
    setObjectName(QStringLiteral("dutyRunDialog"));
    setTitle(run ? QStringLiteral("编辑出车记录") : QStringLiteral("新增出车记录"));
    const DutyVehicleOp shown = run.value_or(DutyVehicleOp{});
    // m_runId stays unset for a new run, and save() tells adding from changing by it.
    if (run)
        m_runId = run->id;

    const ScrollColumn fields = pageScrollColumn(QStringLiteral("dutyRunFields"), 8, QMargins(0, 0, 0, 0));
    fields.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* box = fields.column->parentWidget();
    m_start = dutyRunField(QStringLiteral("出车开始时间 (如 20:00)"), shown.startTime, fields.column, box);
    m_start->setObjectName(QStringLiteral("dutyRunStart"));
    m_end = dutyRunField(QStringLiteral("结束时间 (如 21:30)"), shown.endTime, fields.column, box);
    m_end->setObjectName(QStringLiteral("dutyRunEnd"));
    m_location = dutyRunField(QStringLiteral("出车地点"), shown.location, fields.column, box);
    m_location->setObjectName(QStringLiteral("dutyRunLocation"));
    m_work = dutyRunField(QStringLiteral("作业内容"), shown.workContent, fields.column, box);
    m_work->setObjectName(QStringLiteral("dutyRunWorkField"));
    body()->addWidget(fields.scroll);

    QPushButton* cancel = addButton(QStringLiteral("取消"), [this] { dismiss(); });
    cancel->setObjectName(QStringLiteral("dutyRunCancel"));
    setCancelButton(cancel);
    m_save = addButton(QStringLiteral("保存"), [this] { spawn(this, save()); }, DialogButton::Filled);
    m_save->setObjectName(QStringLiteral("dutyRunSave"));
}

// The save button doubles as the lock: it is disabled while a request runs, and a call that finds
// it disabled returns at once. Success closes the dialog with true; failure enables the button
// again and leaves the typed text in place for another try.
QCoro::Task<void> DutyRunDialog::save()
{
    if (!m_save->isEnabled())
        co_return;
    DutyRunDraft run;
    run.id = m_runId;
    // A changed run keeps the day it was listed under, also when saved after midnight.
    run.dutyDate = m_runId && !m_runDate.isEmpty() ? m_runDate : TimeFmt::today();
    run.startTime = m_start->text().trimmed();
    run.endTime = m_end->text().trimmed();
    run.location = m_location->text().trimmed();
    run.workContent = m_work->text().trimmed();

    // Needed because the dialog may be deleted while the request is awaited; `this` must not be
    // touched until the pointer has been tested.
    QPointer<DutyRunDialog> self(this);
    m_save->setEnabled(false);
    DutyActions actions = m_store.read(dutyActionsProvider);
    QCoro::Task<void> request = actions.saveVehicleOp(run);
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request));
    // A dialog can be closed and still exist, so both are tested; without the second test a closed
    // dialog would be finished again or show an error.
    if (!self || isClosed())
        co_return;
    if (!failure) {
        finish(true);
        co_return;
    }
    m_save->setEnabled(true);
    showDangerSnackBar(this, *failure);
}

// ---- the page -------------------------------------------------------------------------------

DutyOnPage::DutyOnPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_day(new DayWatch(this))
{
    setObjectName(QStringLiteral("dutyOnPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("值班"), m_ctx.router, this));

    const ScrollColumn content = pageScrollColumn(QStringLiteral("dutyOnScroll"), 16);
    content.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* body = content.column->parentWidget();

    // 1. The status card.
    m_card = new Card(body);
    m_card->setObjectName(QStringLiteral("dutyStatusCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconView(QStringLiteral("shield"), 26, ColorRole::Gold, m_card));
    m_line = roleLabel(QString(), 15, "text", m_card, QFont::Bold);
    m_line->setObjectName(QStringLiteral("dutyStatusLine"));
    m_line->setWordWrap(true);
    row->addWidget(m_line, 1);
    m_switch = new QCheckBox(m_card);
    m_switch->setObjectName(QStringLiteral("dutySwitch"));
    m_switch->setProperty("switch", true);
    m_switch->setAccessibleName(QStringLiteral("值班开关"));
    // Uses clicked, which Qt emits for a user's press but not for setChecked(). The reset below
    // and the setChecked() in render() therefore start no request.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) {
        // The switch follows today's duty, not the click.
        m_switch->setChecked(!on);
        if (!m_switchBusy)
            spawn(this, switchTo(on));
    });
    row->addWidget(m_switch);
    m_card->body()->addLayout(row);
    m_hint = roleLabel(QStringLiteral("值班期间出车请随时登记下方出车记录"), 12, "text2", m_card);
    m_hint->setObjectName(QStringLiteral("dutyStatusHint"));
    m_card->body()->addWidget(m_hint);
    content.column->addWidget(m_card);

    // 2. The runs, for today's duty person.
    m_runs = new QWidget(body);
    m_runs->setObjectName(QStringLiteral("dutyRunsSection"));
    auto* runsOuter = new QVBoxLayout(m_runs);
    runsOuter->setContentsMargins(0, 0, 0, 0);
    m_runsBody = new QWidget(m_runs);
    auto* runs = new QVBoxLayout(m_runsBody);
    runs->setContentsMargins(0, 0, 0, 0);
    runs->setSpacing(8);
    runs->addWidget(roleLabel(QStringLiteral("值班出车"), 15, "gold", m_runsBody, QFont::Bold));
    m_runsEmpty = roleLabel(QStringLiteral("暂无出车记录"), 13, "text2", m_runsBody);
    m_runsEmpty->setObjectName(QStringLiteral("dutyRunsEmpty"));
    runs->addWidget(m_runsEmpty);
    m_rowColumn = new QVBoxLayout;
    m_rowColumn->setSpacing(8);
    runs->addLayout(m_rowColumn);
    m_addRun = new DutyAccentButton(QStringLiteral("add"), QStringLiteral("新增出车记录"), QStringLiteral("outlined"),
                                    m_runsBody);
    m_addRun->setObjectName(QStringLiteral("dutyAddRunButton"));
    m_addRun->setMinimumHeight(44);
    connect(m_addRun, &QPushButton::clicked, this, [this] { spawn(this, openRun(std::nullopt)); });
    runs->addWidget(m_addRun);
    runsOuter->addWidget(m_runsBody);
    content.column->addWidget(m_runs);
    content.column->addStretch(1);

    m_view = new AsyncView(content.scroll, this);
    m_view->setObjectName(QStringLiteral("dutyOnBody"));
    column->addWidget(m_view, 1);

    m_store.watch(dutyTodayProvider, this, [this] { render(); });
    // A new day: yesterday's duty and runs are no longer today's.
    connect(m_day, &DayWatch::dayChanged, this, [this] {
        // Marks the stored duty as stale so that it is asked for again; the render() after it
        // redraws from the state the store holds at that moment.
        m_store.invalidate(dutyTodayProvider);
        render();
    });
    render();
}

// Looks the button up by object name, so it returns null when no row for that run exists.
QAbstractButton* DutyOnPage::deleteButton(qint64 runId) const
{
    return findChild<QAbstractButton*>(QStringLiteral("dutyRunDelete_%1").arg(runId));
}

QPushButton* DutyOnPage::addRunButton() const
{
    return m_addRun;
}

// Runs on each change of today's duty, on a new day and once at the end of construction, so it
// must give the same result when repeated. Without a value the card and runs keep their last
// contents, and the view alone reflects the query's state.
void DutyOnPage::render()
{
    const QueryState<std::optional<DutyToday>>& q = m_store.read(dutyTodayProvider);
    renderDutyToday(m_view, q);
    if (!q.hasValue())
        return;
    const std::optional<DutyToday>& today = q.value();
    // No duty record counts as not mine. The three texts then cover my own duty, nobody on duty
    // (no record or no switchUser), and another person's name.
    const bool isMe = today && today->isMe;
    if (isMe)
        m_line->setText(QStringLiteral("今天是你的值班日"));
    else if (!today || !today->switchUser)
        m_line->setText(QStringLiteral("今天还没有人开值班开关"));
    else
        m_line->setText(QStringLiteral("今天值班的是：") + today->switchUser->name);
    Card::Style style;
    style.borderColor = PaletteColor(isMe ? ColorRole::Gold : ColorRole::Border);
    m_card->setStyle(style);
    m_switch->setChecked(isMe);
    // At rest only when no request runs and today's duty is not reloading: a second press
    // would otherwise act on what the first one already changed.
    m_switch->setEnabled(!m_switchBusy && !q.isFetching());
    m_switch->setAccessibleDescription(isMe ? QStringLiteral("已开启") : QStringLiteral("未开启"));
    m_hint->setVisible(isMe);
    m_runs->setVisible(isMe);
    const QString date = TimeFmt::today();
    // The reports are watched from the first time the user holds the duty, and the watch is
    // renewed when the date differs. After a change from 2024-05-10 to 2024-05-11 the old date is
    // released first, so no more than one date is watched at a time.
    if (isMe && m_reportsDate != date) {
        if (m_reportsDate)
            m_store.unwatch(dutyReportsProvider(*m_reportsDate), this);
        m_reportsDate = date;
        m_store.watch(dutyReportsProvider(date), this, [this] { renderRuns(); });
    }
    renderRuns();
}

// Empties m_rows after discarding the widgets, so that the list keeps no pointer to a discarded
// row.
void DutyOnPage::clearRows()
{
    for (QWidget* row : std::as_const(m_rows))
        discardWidget(row, this);
    m_rows.clear();
}

void DutyOnPage::renderRuns()
{
    // No date has been watched yet, which means the user has not held the duty on this page, so
    // there is nothing to read.
    if (!m_reportsDate) {
        m_runsBody->hide();
        return;
    }
    const QString date = *m_reportsDate;
    const auto& q = m_store.read(dutyReportsProvider(date));
    // While the runs load or after they failed: an empty gap.
    m_runsBody->setVisible(q.hasValue());
    if (!q.hasValue())
        return;
    // The rows are rebuilt from scratch on each call. This happens after the value test, so during
    // a load without a value the old rows stay in the hidden body.
    clearRows();
    const QList<DutyVehicleOp> ops = q.value() ? q.value()->vehicleOps : QList<DutyVehicleOp>();
    m_runsEmpty->setVisible(ops.isEmpty());
    for (const DutyVehicleOp& op : ops) {
        // The callbacks copy the run and the date because `op` refers into a list that ends with
        // this call. The copied date is the one the run was listed under, and
        // DutyRunDialog::save() files the changed run under it even if midnight has passed since.
        auto* row = new DutyRunRow(
            op, [this, op, date] { spawn(this, openRun(op, date)); }, [this, id = op.id] { spawn(this, deleteRun(id)); },
            m_runsBody);
        m_rowColumn->addWidget(row);
        m_rows.append(row);
    }
}

// Sends the change and reports a failure, leaving the switch's position to render(). The two
// directions fail differently: trySwitchOn() hands back a failure text, while switchOff() throws,
// and both end up in `failure`.
QCoro::Task<void> DutyOnPage::switchTo(bool on)
{
    if (m_switchBusy)
        co_return;
    QPointer<DutyOnPage> self(this);
    const QString date = TimeFmt::today();
    DutyActions actions = m_store.read(dutyActionsProvider);
    // Set before the first co_await, so a second click that arrives while the request runs finds
    // the flag and is ignored. Each path that still has a page afterwards must clear it through
    // setSwitchIdle(), or the switch would stay disabled.
    m_switchBusy = true;
    m_switch->setEnabled(false);
    std::optional<QString> failure;
    if (on) {
        failure = co_await actions.trySwitchOn(date);
    } else {
        try {
            co_await actions.switchOff(date);
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
    }
    if (!self)
        co_return;
    // Switching off ends here whether it worked or not, and so does a successful switch-on. What
    // follows is for a failed switch-on alone.
    if (!on || !failure) {
        setSwitchIdle();
        if (failure)
            showDangerSnackBar(this, *failure);
        co_return;
    }
    // A failed switch-on reloads nothing by itself: ask who holds the duty now. Only another
    // named holder explains the failure; otherwise its own text does.
    std::optional<DutyToday> holder;
    // Keeps "the reload failed" apart from "the reload found nobody", since `holder` is empty in
    // both cases.
    bool reloaded = false;
    try {
        holder = co_await m_store.fetch(dutyTodayProvider);
        reloaded = true;
    } catch (...) {
        // Who holds it is unknown then.
    }
    // The fetch was a second wait, so the page has to be tested again.
    if (!self)
        co_return;
    setSwitchIdle();
    if (reloaded && holder && holder->isMe)
        co_return; // it went through after all: the switch shows it
    // The name stays empty when the reload failed, nobody holds the duty or the holder has no
    // name, and the original failure text is shown then. If the reload names A, the message says
    // that A is on duty today.
    const QString name = reloaded && holder && holder->switchUser ? holder->switchUser->name : QString();
    showDangerSnackBar(this, name.isEmpty() ? errorText(*failure)
                                            : QStringLiteral("今天值班的是：%1，不能重复开启").arg(name));
}

// Clearing the flag is not enough to enable the switch: while today's duty is still being fetched
// it stays disabled, and the render() that follows the reload enables it.
void DutyOnPage::setSwitchIdle()
{
    m_switchBusy = false;
    m_switch->setEnabled(!m_store.read(dutyTodayProvider).isFetching());
}

// Leaves the row in place; the list changes when renderRuns() next draws the watched reports. A
// failure is caught here, so it ends as a message instead of leaving the spawned task as an
// exception.
QCoro::Task<void> DutyOnPage::deleteRun(qint64 id)
{
    QPointer<DutyOnPage> self(this);
    DutyActions actions = m_store.read(dutyActionsProvider);
    try {
        co_await actions.deleteVehicleOp(id);
    } catch (const std::exception& e) {
        if (self)
            showDangerSnackBar(this, errorText(e));
    }
}

// The arguments are taken by value so that they live in the coroutine while it is suspended. The
// dialog's result is not used: a saved run reaches the list through the store, as a deletion does.
// Without a run the dialog adds a new one, and runDate is left at its default.
QCoro::Task<void> DutyOnPage::openRun(std::optional<DutyVehicleOp> run, QString runDate)
{
    auto* dialog = new DutyRunDialog(m_store, std::move(run), std::move(runDate));
    co_await showOverlay(this, dialog);
}

#include "moc_duty_on_page.cpp"
