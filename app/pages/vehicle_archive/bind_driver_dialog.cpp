/*
 * Offers two combo boxes, one of vehicles and one of drivers, and sends the chosen pair of ids to
 * the administration. The constructor builds a stack of a spinner and the form, then starts
 * loadData(), which fills the boxes and turns the stack to the form. The bind button starts
 * bind(), which reads the ids back from the boxes. Both coroutines hold a QPointer to the dialog
 * and test it after their waits, since the dialog may be gone by then.
 */
#include "pages/vehicle_archive/bind_driver_dialog.h"

#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/admin_provider.h"
#include "state/store.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The label doubles as placeholder, which Qt shows only while the current index is -1. The box has
// no parent until a layout takes it.
QComboBox* bindChoiceBox(const QString& label, const char* name)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    box->setToolTip(label);
    box->setPlaceholderText(label);
    box->setMinimumWidth(300);
    return box;
}

void bindSnack(QWidget* context, const QString& text)
{
    showSnackBar(context, text); // the dialog's snack bars last the usual 4 s
}

} // namespace

BindDriverDialog::BindDriverDialog(Store* store, std::function<void()> onBound, QWidget* parent)
    : ModalDialog(QStringLiteral("绑定驾驶员到车辆"), parent), m_store(store), m_onBound(std::move(onBound))
{
    setObjectName(QStringLiteral("bindDriverDialog"));
    setAccessibleName(QStringLiteral("绑定驾驶员到车辆"));
    auto* holder = new QWidget;
    m_stack = new QStackedLayout(holder);
    auto* loading = new QWidget;
    loading->setFixedHeight(100);
    auto* loadingRow = new QHBoxLayout(loading);
    loadingRow->addWidget(new BusyIndicator(28), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    auto* form = new QWidget;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    m_vehicle = bindChoiceBox(QStringLiteral("选择车辆"), "bindVehicleBox");
    m_driver = bindChoiceBox(QStringLiteral("选择驾驶员"), "bindDriverBox");
    col->addWidget(m_vehicle);
    col->addWidget(m_driver);
    // Their hints are their only visible labels, gone once a choice is made.
    addUnseenLabel(m_vehicle, QStringLiteral("选择车辆"));
    addUnseenLabel(m_driver, QStringLiteral("选择驾驶员"));
    m_stack->addWidget(form);
    body()->addWidget(holder);

    setCancelButton(ModalDialog::addButton(QStringLiteral("取消"), [this] { dismiss(); }));
    m_bindButton = ModalDialog::addButton(QStringLiteral("绑定"), [this] { spawn(this, bind()); }, DialogButton::Filled);
    m_bindButton->setObjectName(QStringLiteral("bindDriverButton"));
    m_bindButton->setAccessibleName(QStringLiteral("绑定"));

    // Comes last because a QCoro task runs at once up to its first suspension, and loadData() uses
    // the boxes and the stack.
    spawn(this, loadData());
}

QCoro::Task<void> BindDriverDialog::loadData()
{
    QPointer<BindDriverDialog> self(this);
    // A copy in the coroutine's frame, so the second request needs nothing from the dialog.
    AdminService service = m_store->read(adminServiceProvider);
    try {
        // The boxes are filled after both lists have arrived; if either request throws, both stay
        // empty.
        const QList<AdminUser> drivers = co_await service.getDriverList();
        const QList<Vehicle> vehicles = co_await service.getVehicles();
        if (self) {
            for (const Vehicle& v : vehicles)
                m_vehicle->addItem(v.plateNumber, v.id);
            for (const AdminUser& d : drivers)
                m_driver->addItem(d.name + QStringLiteral(" (") + d.phone + QStringLiteral(")"), d.id);
            // Adding to an empty box selects its first entry. Going back to -1 shows the hint
            // again and keeps bind() from taking a vehicle or driver nobody chose.
            m_vehicle->setCurrentIndex(-1);
            m_driver->setCurrentIndex(-1);
        }
    } catch (...) {
        const QString error = errorText(std::current_exception());
        qWarning().noquote() << QStringLiteral("[ArchiveList] 驾驶员/车辆列表加载失败: ") + error;
        if (self)
            bindSnack(this, QStringLiteral("驾驶员/车辆列表加载失败，请下拉刷新重试"));
    }
    if (!self)
        co_return;
    // Reached after a failure too: the form then appears with empty boxes, and bind() answers with
    // its prompt to choose.
    m_loading = false;
    m_stack->setCurrentIndex(1);
}

void BindDriverDialog::setBinding(bool binding)
{
    m_binding = binding;
    m_bindButton->setEnabled(!binding);
}

QCoro::Task<void> BindDriverDialog::bind()
{
    // Stops a second request while the first is still waiting.
    if (m_binding)
        co_return;
    // With no entry selected currentData() is an invalid QVariant, so an id of 0 would still count
    // as a choice.
    const QVariant driver = m_driver->currentData();
    const QVariant vehicle = m_vehicle->currentData();
    if (!driver.isValid() || !vehicle.isValid()) {
        bindSnack(this, QStringLiteral("请选择驾驶员和车辆"));
        co_return;
    }
    QPointer<BindDriverDialog> self(this);
    std::function<void()> onBound = m_onBound; // runs after a success even if the dialog went
    setBinding(true);
    AdminActions& actions = m_store->read(adminActionsProvider);
    auto request = actions.bindDriver(driver.toLongLong(), vehicle.toLongLong());
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request));
    if (!failure && onBound)
        onBound();
    // A closed dialog may still exist as an object, so both tests are needed before the button or
    // a snack bar is touched.
    if (!self || isClosed())
        co_return;
    setBinding(false);
    if (failure) {
        bindSnack(this, *failure);
        co_return;
    }
    finish(true);
}

#include "moc_bind_driver_dialog.cpp"
