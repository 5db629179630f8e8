/*
 * Shows a form that puts one driver in another's place for one day and sends that choice to the
 * duty service. The driver list comes from driverListProvider: the constructor builds the widgets,
 * watches the provider and renders once, and later changes render again. The two controls start
 * coroutines that share m_date: pickDate() fills it and chooseDriver() reads it. The date
 * therefore has to be chosen first. It stays set after a save, so the next driver picked is saved
 * for the same day.
 */
#include "pages/duty/duty_schedule_page.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/duty/duty_page_parts.h"
#include "providers/admin_provider.h"
#include "providers/duty_provider.h"
#include "state/store.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Fixed bounds for the date picker. pickDate() passes them through pickerRangeHolding together
// with today, and the picker gets the bounds which that returns.
const QDate kSchedulePickerFirst(2026, 1, 1);
const QDate kSchedulePickerLast(2030, 1, 1);

} // namespace

DutySchedulePage::DutySchedulePage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("dutySchedulePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("值班排班管理"), m_ctx.router, this));

    const ScrollColumn content = pageScrollColumn(QStringLiteral("dutyScheduleScroll"), 12);
    content.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* body = content.column->parentWidget();
    // Adds one wrapped line to the scrolled column and returns its label, so that the caller can
    // name it. Wrapping matters because the horizontal scroll bar is switched off above. The
    // lambda holds its captures by reference and must not outlive the constructor.
    auto text = [&](const QString& line, int px, const char* role, int weight) {
        QLabel* label = roleLabel(line, px, role, body, weight);
        label->setWordWrap(true);
        content.column->addWidget(label);
        return label;
    };
    // The rotation itself lives on the server; the page only says how it works.
    text(QStringLiteral("循环值班名单（13 人，锚点 2026-08-01，名单调整请在后台联系管理员）"), 14, "gold", QFont::Bold)
        ->setObjectName(QStringLiteral("dutyRotationText"));
    text(QStringLiteral("当前循环名单由系统自动轮值，遇休假换班请使用下方「临时调班」"), 12, "text2", QFont::Normal)
        ->setObjectName(QStringLiteral("dutyRotationHint"));
    text(QStringLiteral("临时调班（覆盖当天提醒对象）"), 14, "gold", QFont::Bold)
        ->setObjectName(QStringLiteral("dutyOverrideHeading"));

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_dateField = new DateFilterButton(QStringLiteral("选择日期"), body);
    m_dateField->setObjectName(QStringLiteral("dutyOverrideDate"));
    m_dateField->setMinimumHeight(44);
    connect(m_dateField, &QPushButton::clicked, this, [this] { spawn(this, pickDate()); });
    row->addWidget(m_dateField, 1);
    m_driver = new QComboBox(body);
    m_driver->setObjectName(QStringLiteral("dutyOverrideDriver"));
    m_driver->setPlaceholderText(QStringLiteral("选择换班人"));
    addUnseenLabel(m_driver, QStringLiteral("选择换班人"));
    m_driver->setAccessibleName(QStringLiteral("选择换班人"));
    m_driver->setMinimumHeight(44);
    m_driver->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated fires for the user's choices alone, also when the same entry is picked twice.
    // Neither the reset to -1 below nor the refill in render() can therefore start a save.
    connect(m_driver, &QComboBox::activated, this, [this](int index) {
        const qint64 id = m_driver->itemData(index).toLongLong();
        // The box never keeps a choice: it offers the hint again.
        m_driver->setCurrentIndex(-1);
        spawn(this, chooseDriver(id));
    });
    row->addWidget(m_driver, 1);
    content.column->addLayout(row);
    content.column->addStretch(1);

    m_view = new AsyncView(content.scroll, this);
    m_view->setObjectName(QStringLiteral("dutyScheduleBody"));
    column->addWidget(m_view, 1);

    m_store.watch(driverListProvider, this, [this] { render(); });
    // Covers the state the provider is already in. It has to come after m_view and m_driver are
    // created, since render() uses both without a check.
    render();
}

void DutySchedulePage::render()
{
    const auto& drivers = m_store.read(driverListProvider);
    if (drivers.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (drivers.hasError()) {
        m_view->showError(QStringLiteral("加载失败: ") + errorText(drivers.errorMessage()), false);
        return;
    }
    // Emptying the box first keeps a second render from listing the drivers twice. Loading and
    // failure return above this point, so the former entries survive them.
    m_driver->clear();
    for (const AdminUser& driver : drivers.value())
        m_driver->addItem(driver.name, QVariant::fromValue(driver.id));
    m_driver->setCurrentIndex(-1);
    m_view->showData();
}

// The page may be destroyed while the picker is open, so self is tested before a member is
// touched. A closed picker without a date leaves the earlier choice as it was.
QCoro::Task<void> DutySchedulePage::pickDate()
{
    QPointer<DutySchedulePage> self(this);
    const QDate today = Clock::now().date();
    const auto [first, last] = pickerRangeHolding(kSchedulePickerFirst, kSchedulePickerLast, today);
    const std::optional<QDate> picked = co_await showDatePicker(this, today, first, last);
    if (!self || !picked)
        co_return;
    m_date = *picked;
    m_dateField->setDate(picked->toString(QStringLiteral("yyyy-MM-dd")));
}

QCoro::Task<void> DutySchedulePage::chooseDriver(qint64 userId)
{
    // Without a date there is no day to save for, so the choice ends here and nothing is sent.
    if (!m_date)
        co_return;
    QPointer<DutySchedulePage> self(this);
    QPointer<Router> router(m_ctx.router);
    DutyService service = m_store.read(dutyServiceProvider);
    // A coroutine cannot await inside a catch block, and current_exception() is only set within
    // one. The text is therefore taken there and shown after the block, where success and failure
    // share the check that the page is still open.
    std::optional<QString> failure;
    try {
        co_await service.saveOverride(m_date->toString(QStringLiteral("yyyy-MM-dd")), userId);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!dutyPageOpen(self, router))
        co_return;
    // A refused swap is not a saved one: the server's reason instead of the success text.
    if (failure)
        showDangerSnackBar(this, *failure);
    else
        showColoredSnackBar(this, QStringLiteral("调班已保存"), PaletteColor(ColorRole::Success));
}

#include "moc_duty_schedule_page.cpp"
