/*
 * Provides two modal dialogs around a vehicle's maintenance: one records a service, the other
 * lists past ones. The record dialog prefills the readings from the given status, checks the input
 * in save(), sends it through the store's maintenance actions and, on success, invalidates the
 * status list and that vehicle's records. The history dialog watches the same per-vehicle records
 * entry and rebuilds its rows in render() whenever it changes. Code after an await works on local
 * copies and guarded pointers, because the dialog may be gone by then.
 */
#include "pages/ledger/maintenance_dialogs.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "providers/maintenance_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/snack_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <cmath>

namespace {

// Bounds of the date picker in the record dialog; they limit what can be picked and are not
// checked again in save().
const QDate kRecordFirstDay(2000, 1, 1);
const QDate kRecordLastDay(2099, 1, 1);

// The label has no parent at first; the layout it is added to gives it one. `role` is a palette
// role name, not a colour.
QLabel* maintenanceLabel(const QString& text, int pixelSize, const char* role, int weight = QFont::Normal)
{
    auto* label = new QLabel(text);
    label->setFont(appFont(pixelSize, weight));
    label->setProperty("fg", QString::fromLatin1(role));
    return label;
}

// A reading with one decimal when there is one, else nothing to show.
QString readingText(double value)
{
    // 1234.56 shows as "1234.6" and 1200 as "1200.0". Zero or less gives an empty string, which
    // lets the field's placeholder show instead of a misleading 0.
    return value > 0 ? QString::number(value, 'f', 1) : QString();
}

} // namespace

// ---- record -----------------------------------------------------------------------------------

MaintenanceRecordDialog::MaintenanceRecordDialog(Store& store, const MaintenanceStatus& status, QWidget* parent)
    : ModalDialog(QStringLiteral("记录保养 — ") + status.plateNumber, parent), m_store(&store), m_status(status)
{
    setObjectName(QStringLiteral("maintenanceRecordDialog"));
    auto* fields = new QWidget;
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Appends a caption and its edit to the column at once, so the order of the calls below is the
    // order on screen. The caption doubles as the accessible name, since the two widgets are not
    // otherwise linked.
    auto field = [&](const QString& label, const QString& hint, const char* name) {
        column->addWidget(maintenanceLabel(label, 12, "text2"));
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(hint);
        edit->setAccessibleName(label);
        edit->setFont(appFont(13));
        column->addWidget(edit);
        return edit;
    };
    m_date = field(QStringLiteral("保养日期"), QStringLiteral("YYYY-MM-DD"), "maintenanceDateField");
    // Typing is off, so the text changes only through pickDate(). The calendar action opens it,
    // and so do a click or a key on the field, by way of the event filter.
    m_date->setReadOnly(true);
    m_date->setText(TimeFmt::today());
    m_date->setCursor(Qt::PointingHandCursor);
    QAction* calendar = m_date->addAction(AppIcons::icon(QStringLiteral("calendar_today"), 18, AppColors::text2()),
                                          QLineEdit::TrailingPosition);
    // The action's text is the name a screen reader gives its button.
    calendar->setText(QStringLiteral("选择保养日期"));
    calendar->setToolTip(QStringLiteral("选择日期"));
    connect(calendar, &QAction::triggered, this, [this] { spawn(this, pickDate()); });
    // A read-only QLineEdit does nothing useful with a click or Enter; eventFilter() turns them
    // into opening the picker.
    m_date->installEventFilter(this);

    m_hours = field(QStringLiteral("当前工时 (h)"), QStringLiteral("发动机小时数"), "maintenanceHoursField");
    m_hours->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The vehicle's known reading is only a starting value; the user can correct or clear it.
    m_hours->setText(readingText(status.currentHours));
    m_km = field(QStringLiteral("当前公里数 (km)"), QStringLiteral("里程表读数"), "maintenanceKmField");
    m_km->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_km->setText(readingText(status.currentKm));

    column->addWidget(maintenanceLabel(QStringLiteral("保养类型"), 12, "text2"));
    // The one type this client records.
    m_type = new QPushButton(QStringLiteral("常规保养"));
    m_type->setObjectName(QStringLiteral("maintenanceTypeChip"));
    m_type->setProperty("chip", true);
    m_type->setProperty("chipFill", true);
    m_type->setCheckable(true);
    m_type->setChecked(true);
    m_type->setAccessibleName(QStringLiteral("常规保养"));
    // A checkable button flips on each click, so the handler sets it back at once. The chip looks
    // like a choice but can't be switched off.
    connect(m_type, &QPushButton::clicked, m_type, [chip = m_type] { chip->setChecked(true); });
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_type);
    typeRow->addStretch(1);
    column->addLayout(typeRow);

    m_content = field(QStringLiteral("保养内容"), QStringLiteral("更换机油滤芯、液压油等"), "maintenanceContentField");
    m_operator = field(QStringLiteral("操作人"), QStringLiteral("操作人员姓名"), "maintenanceOperatorField");

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setProperty("transparentViewport", true);
    fields->setProperty("transparentViewport", true);
    scroll->setWidget(fields);
    // Measured after the last field has been added, otherwise the hint would be too small. A form
    // of 380 px gets 380, one of 600 px gets 420 and scrolls.
    scroll->setMinimumHeight(std::min(fields->sizeHint().height(), 420));
    body()->addWidget(scroll);

    m_cancel = addButton(QStringLiteral("取消"), QVariant(false), DialogButton::Text);
    m_cancel->setProperty("fg", QStringLiteral("text2"));
    setCancelButton(m_cancel);
    // Unlike the cancel button, this one carries a callback instead of a fixed result: save()
    // decides whether the dialog finishes, and does so only after the write succeeded.
    m_save = addButton(QStringLiteral("确认保存"), [this] { spawn(this, save()); }, DialogButton::Filled);
    m_save->setObjectName(QStringLiteral("maintenanceSaveButton"));
}

std::optional<std::optional<double>> MaintenanceRecordDialog::reading(const QString& text)
{
    // The two optional layers separate three cases. "12.5" gives a value, a blank field gives an
    // engaged outer optional with an empty inner one, and "abc" gives an empty outer one. Callers
    // test the outer layer for validity and pass the inner one on.
    const QString trimmed = text.trimmed();
    // The explicit type matters: returning std::nullopt here would report a blank field as invalid
    // input.
    if (trimmed.isEmpty())
        return std::optional<double>();
    // "1,200" is a typing slip, not twelve hundred.
    QLocale c = QLocale::c();
    // The C locale fixes the point as decimal separator whatever the system's language. By default
    // it would also accept grouping commas, so that is turned off and "1,200" is rejected.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(trimmed, &ok);
    // Text such as "inf" or "nan" can parse successfully, so the finite check is needed on top of
    // `ok`.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::optional<double>(value);
}

bool MaintenanceRecordDialog::eventFilter(QObject* watched, QEvent* event)
{
    // While a save is running, a click or key on the date field opens no picker and falls through
    // to the base class.
    if (watched == m_date && !m_saving) {
        const bool click = event->type() == QEvent::MouseButtonRelease;
        const bool key = event->type() == QEvent::KeyPress
                         && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space
                             || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return
                             || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        if (click || key) {
            spawn(this, pickDate());
            // Consumes the event, so an Enter that opens the picker does not also act on the
            // dialog behind it.
            return true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

QCoro::Task<void> MaintenanceRecordDialog::pickDate()
{
    QPointer<MaintenanceRecordDialog> self(this);
    // Opens the picker on the date already shown. Text that does not parse as a date falls back to
    // today.
    QDate initial = QDate::fromString(m_date->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!initial.isValid())
        initial = Clock::now().date();
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, kRecordFirstDay, kRecordLastDay);
    // The dialog may have been destroyed while the picker was open, so `self` is tested before
    // m_date is touched. A cancelled picker leaves the date as it was.
    if (!self || !picked)
        co_return;
    m_date->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
}

void MaintenanceRecordDialog::setSaving(bool saving)
{
    // The flag and the buttons change together: the flag stops save() and the event filter, the
    // disabled buttons show the user why nothing responds.
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
}

QCoro::Task<void> MaintenanceRecordDialog::save()
{
    // A second trigger while a request is running ends here, so one service is not recorded twice.
    if (m_saving)
        co_return;
    const QString date = m_date->text().trimmed();
    if (date.isEmpty()) {
        showSnackBar(this, QStringLiteral("请填写保养日期"));
        co_return;
    }
    const std::optional<std::optional<double>> hours = reading(m_hours->text());
    const std::optional<std::optional<double>> km = reading(m_km->text());
    // Both fields are parsed before either is reported. Focus goes to the hours when they are
    // invalid, even if the kilometres are too, and to the kilometres only when the hours are fine.
    if (!hours || !km) {
        (hours ? m_km : m_hours)->setFocus();
        showSnackBar(this, QStringLiteral("请输入有效的数字"));
        co_return;
    }

    // The code after the await can't rely on `this`, so the dialog and the store are held by
    // guarded pointers and the vehicle id is copied.
    QPointer<MaintenanceRecordDialog> self(this);
    QPointer<Store> store(m_store);
    const qint64 vehicleId = m_status.vehicleId;
    // Set before the request is created, so there is no gap in which another click could start a
    // second one.
    setSaving(true);
    MaintenanceActions& actions = m_store->read(maintenanceActionsProvider);
    // `*hours` and `*km` are still optionals: a blank field is passed on as "no reading" and not
    // as 0.
    auto request = actions.record(vehicleId, date, *hours, *km, m_content->text().trimmed(), m_operator->text().trimmed());
    // The record is on its way: the dialog stays until the answer.
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request));
    // The schedule moved on whether or not the dialog is still there.
    if (!failure && store) {
        // Both entries depend on the new record: the list holds the due state of the vehicles, the
        // other the history this vehicle's dialog shows. The local id is used because m_status may
        // no longer exist.
        store->invalidate(maintenanceStatusListProvider);
        store->invalidate(maintenanceRecordsProvider(vehicleId));
    }
    // The order of the test matters: isClosed() is a member call and may only run once `self` is
    // known to be alive.
    if (!self || isClosed())
        co_return;
    // Released for both outcomes. After a failure the dialog stays open with its input intact, so
    // the user can try again.
    setSaving(false);
    if (failure) {
        showColoredSnackBar(this, *failure, ColorRole::Danger);
        co_return;
    }
    showColoredSnackBar(this, QStringLiteral("保养记录已保存，下次保养已自动顺延"), ColorRole::Success);
    finish(true);
}

// ---- history ----------------------------------------------------------------------------------

MaintenanceHistoryDialog::MaintenanceHistoryDialog(Store& store, qint64 vehicleId, const QString& plateNumber,
                                                   QWidget* parent)
    : ModalDialog(QString(), parent), m_store(&store), m_vehicleId(vehicleId)
{
    const QString title = plateNumber + QStringLiteral(" 保养历史");
    setObjectName(QStringLiteral("maintenanceHistoryDialog"));
    setTitle(title);
    // Removes the panel's own margins so the header and the rule can run from edge to edge; the
    // header row and the list bring their own padding.
    panel()->layout()->setContentsMargins(0, 0, 0, 0);
    panel()->layout()->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 14, 8, 14);
    headerRow->setSpacing(8);
    headerRow->addWidget(new IconView(QStringLiteral("history"), 18, ColorRole::Gold));
    // The stretch factor of 1 gives the title the spare width and keeps the close button at the
    // right edge.
    headerRow->addWidget(maintenanceLabel(title, 15, "text", QFont::DemiBold), 1);
    m_close = new IconButton(QStringLiteral("close"), ColorRole::Text2, QStringLiteral("关闭"), 30);
    m_close->setObjectName(QStringLiteral("maintenanceHistoryClose"));
    connect(m_close, &QToolButton::clicked, this, [this] { dismiss(); });
    headerRow->addWidget(m_close);
    body()->addWidget(header);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    body()->addWidget(rule);

    // Data: the entries, or the empty text.
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    // The empty text and the list both live in the content widget; render() shows exactly one of
    // them.
    m_emptyLabel = maintenanceLabel(QStringLiteral("暂无保养记录"), 13, "text2");
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setContentsMargins(24, 24, 24, 24);
    contentColumn->addWidget(m_emptyLabel);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("maintenanceHistoryList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setProperty("transparentViewport", true);
    // render() reads this limit back through maximumHeight(), so changing it here is enough.
    scroll->setMaximumHeight(400);
    auto* listHolder = new QWidget;
    listHolder->setProperty("transparentViewport", true);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(10, 10, 10, 10);
    m_list->setSpacing(6);
    // Stays the last item: render() inserts entries before it, and it keeps a short history at the
    // top.
    m_list->addStretch(1);
    scroll->setWidget(listHolder);
    m_listArea = scroll;
    contentColumn->addWidget(scroll);

    m_view = new AsyncView(content);
    m_view->setObjectName(QStringLiteral("maintenanceHistoryView"));
    m_view->setContentsMargins(0, 0, 0, 0);
    m_view->setMinimumHeight(96);
    // Only invalidates the entry. The watch set up below brings the new state back through
    // render(), so nothing is drawn from here.
    connect(m_view, &AsyncView::retryRequested, this,
            [this] { m_store->invalidate(maintenanceRecordsProvider(m_vehicleId)); });
    body()->addWidget(m_view, 1);

    // Placed after all widgets exist, because render() uses the view, the list and the empty
    // label. The direct call shows the current state, the watch covers later changes.
    store.watch(maintenanceRecordsProvider(vehicleId), this, [this] { render(); });
    render();
}

void MaintenanceHistoryDialog::render()
{
    const QueryState<QList<MaintenanceRecord>>& q = m_store->read(maintenanceRecordsProvider(m_vehicleId));
    // Without data, drawing ends here and the rows of the last data are left untouched.
    if (!maintenanceQueryHasData(m_view, q))
        return;
    // Deleting a card also takes it out of the layout, which leaves only the stretch. The list
    // must be cleared right after, since qDeleteAll() leaves the dangling pointers in it.
    qDeleteAll(m_entries);
    m_entries.clear();
    const QList<MaintenanceRecord>& records = q.value();
    for (const MaintenanceRecord& r : records) {
        Card::Style style;
        style.color = PaletteColor(ColorRole::Surface2);
        style.radius = 6;
        style.withBorder = false;
        style.padding = 10;
        auto* entry = new Card(style);
        entry->setObjectName(QStringLiteral("maintenanceHistoryEntry"));
        entry->body()->setSpacing(4);
        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        first->addWidget(maintenanceLabel(TimeFmt::dateOnly(r.maintenanceDate), 12, "text", QFont::DemiBold));
        auto* type = new Pill(MaintenanceRecord::typeLabel(r.maintenanceType), ColorRole::Gold);
        type->setFontPixelSize(10);
        type->setRadius(3);
        first->addWidget(type);
        first->addStretch(1);
        // A cost of 350 shows as "¥350.00"; a zero cost gets no label at all instead of "¥0.00".
        if (r.cost > 0)
            first->addWidget(
                maintenanceLabel(QStringLiteral("¥") + QString::number(r.cost, 'f', 2), 12, "danger", QFont::Medium));
        entry->body()->addLayout(first);
        if (!r.description.isEmpty()) {
            QLabel* description = maintenanceLabel(r.description, 11, "text2");
            description->setWordWrap(true);
            entry->body()->addWidget(description);
        }
        // The hours are printed even when 0, the kilometres only above 0, and a missing operator
        // becomes a dash. With 1250 hours, no kilometres and no name this gives "工时: 1250.0h  |
        // 操作人: -".
        QString footer = QStringLiteral("工时: ") + QString::number(r.currentHours, 'f', 1) + QStringLiteral("h");
        if (r.currentKm > 0)
            footer += QStringLiteral("  |  公里: ") + QString::number(r.currentKm, 'f', 1) + QStringLiteral("km");
        footer += QStringLiteral("  |  操作人: ") + (r.operatorName.isEmpty() ? QStringLiteral("-") : r.operatorName);
        entry->body()->addWidget(maintenanceLabel(footer, 10, "text2"));
        // The card is made of several small labels, so date and type are joined into one name for
        // a screen reader.
        entry->setAccessibleName(TimeFmt::dateOnly(r.maintenanceDate) + QStringLiteral(" ")
                                 + MaintenanceRecord::typeLabel(r.maintenanceType));
        // Inserting just before the stretch keeps the entries in the order the records came in,
        // first on top.
        m_list->insertWidget(m_list->count() - 1, entry);
        m_entries << entry;
    }
    m_emptyLabel->setVisible(records.isEmpty());
    m_listArea->setVisible(!records.isEmpty());
    // As high as the entries, up to the list's 400 px; the dialog follows.
    const auto* holder = static_cast<QScrollArea*>(m_listArea)->widget();
    // Entries needing 180 px give a minimum of 180; entries needing 900 give 400 and the rest
    // scrolls. The cast holds because the constructor stored a QScrollArea in m_listArea.
    m_listArea->setMinimumHeight(std::min(m_listArea->maximumHeight(), holder->sizeHint().height()));
    m_view->showData();
    // The entry places its panel again on its panel's layout request.
    QCoreApplication::postEvent(panel(), new QEvent(QEvent::LayoutRequest));
}

QRect MaintenanceHistoryDialog::panelGeometry(const QRect& area) const
{
    // Keeps the base class's vertical placement and height and only widens the panel to at least
    // the area less 48 px. In an area 400 wide, a fitted width of 300 becomes 352 and is centred
    // with 24 px on each side; a fitted width of 380 is kept.
    const QRect fitted = ModalDialog::panelGeometry(area);
    const int width = std::max(fitted.width(), area.width() - 48);
    return {area.x() + (area.width() - width) / 2, fitted.y(), width, fitted.height()};
}

#include "moc_maintenance_dialogs.cpp"
