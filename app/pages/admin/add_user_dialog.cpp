/*
 * Builds the modal form that adds a user and sends it through the admin actions. The department
 * and repair shop lists come from store providers; each sits in a stacked layout that swaps a
 * loading band for the choice, and watchers redraw it when its provider changes. The chosen role
 * decides whether the shop section shows. Submitting checks the input and spawns a coroutine,
 * which holds the saving flag during the request, then closes the dialog with true or keeps it
 * open with the error.
 */
#include "pages/admin/add_user_dialog.h"

#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "models/user.h"
#include "pages/admin/admin_page_parts.h"
#include "providers/admin_provider.h"
#include "state/store.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>

namespace {

// The band a list's choice takes while the list loads.
QWidget* addUserLoadingBand()
{
    auto* band = new QWidget;
    band->setFixedHeight(44);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new BusyIndicator(16), 0, Qt::AlignCenter);
    return band;
}

QComboBox* addUserCombo(const QString& name, const char* objectName)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->setAccessibleName(name);
    box->setToolTip(name);
    return box;
}

QWidget* labelled(const QString& label, QWidget* field)
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* caption = new QLabel(label);
    caption->setProperty("fg", QStringLiteral("text2"));
    col->addWidget(caption);
    col->addWidget(field);
    caption->setBuddy(field);
    return box;
}

} // namespace

// The codes are stored as item data and sent as the role. Their order is the box's order, and a
// combo box selects the first item it is given, so the form starts on "driver".
const QStringList& AddUserDialog::roleChoices()
{
    static const QStringList roles{
        QStringLiteral("driver"),         QStringLiteral("repair_shop"), QStringLiteral("leader"),
        QStringLiteral("ops"),            QStringLiteral("dept_leader"), QStringLiteral("safety_officer"),
        QStringLiteral("dispatcher"),     QStringLiteral("applicant"),   QStringLiteral("external_repair"),
    };
    return roles;
}

AddUserDialog::AddUserDialog(Store* store, std::function<void()> onAdded, QWidget* parent)
    : ModalDialog(QStringLiteral("添加用户"), parent), m_store(store), m_onAdded(std::move(onAdded))
{
    setObjectName(QStringLiteral("addUserDialog"));
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedWidth(360 + 12); // room for the scroll bar
    m_content = new QWidget;
    m_content->setFixedWidth(360);
    m_content->setProperty("transparentViewport", true); // the dialog's surface shows through
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    m_scroll->setWidget(m_content);
    body()->addWidget(m_scroll);

    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("userNameField"));
    m_name->setPlaceholderText(QStringLiteral("姓名 *"));
    m_name->setAccessibleName(QStringLiteral("姓名"));
    m_phone = new QLineEdit;
    m_phone->setObjectName(QStringLiteral("userPhoneField"));
    m_phone->setPlaceholderText(QStringLiteral("手机号"));
    m_phone->setAccessibleName(QStringLiteral("手机号"));
    names->addWidget(labelled(QStringLiteral("姓名 *"), m_name));
    names->addWidget(labelled(QStringLiteral("手机号"), m_phone));
    col->addLayout(names);

    m_role = addUserCombo(QStringLiteral("角色"), "userRoleBox");
    for (const QString& code : roleChoices())
        m_role->addItem(User::labelOf(code), code);
    col->addWidget(labelled(QStringLiteral("角色"), m_role));
    // Connected only after the box is filled: adding the first item changes the index, and
    // roleChanged() uses the shop widgets, which are created further down.
    connect(m_role, &QComboBox::currentIndexChanged, this, [this] { roleChanged(); });

    auto* departmentSection = new QWidget;
    m_departmentStack = new QStackedLayout(departmentSection);
    // The order of the pages matters: 0 is the loading band and 1 the box. The render methods and
    // submit() use these numbers, for the shop stack too.
    m_departmentStack->addWidget(addUserLoadingBand());
    m_department = addUserCombo(QStringLiteral("归属部门"), "userDepartmentBox");
    m_departmentStack->addWidget(labelled(QStringLiteral("归属部门"), m_department));
    col->addWidget(departmentSection);

    m_shopSection = new QWidget;
    m_shopSection->setObjectName(QStringLiteral("userShopSection"));
    m_shopStack = new QStackedLayout(m_shopSection);
    m_shopStack->addWidget(addUserLoadingBand());
    m_shop = addUserCombo(QStringLiteral("选择修理厂"), "userShopBox");
    m_shopStack->addWidget(labelled(QStringLiteral("选择修理厂"), m_shop));
    m_shopStack->addWidget(new QWidget); // a failed list: nothing to choose from
    col->addWidget(m_shopSection);
    col->addStretch(1);

    setCancelButton(ModalDialog::addButton(QStringLiteral("取消"), [this] { dismiss(); }));
    m_add = ModalDialog::addButton(QStringLiteral("添加"), [this] { submit(); }, DialogButton::Filled);
    m_add->setObjectName(QStringLiteral("addUserButton"));
    // Set apart from the text, which turns into "..." while saving.
    m_add->setAccessibleName(QStringLiteral("添加"));

    m_store->watch(departmentsProvider, this, [this] { renderDepartments(); });
    m_store->watch(repairShopsProvider, this, [this] { renderShops(); });
    // Draws the state the providers are in now; the watchers handle later changes. roleChanged()
    // then hides the shop section, as the starting role is not a repair shop.
    renderDepartments();
    roleChanged();
    // Waits for the event loop, so the constructor has finished before the field takes the focus.
    // With the field as context, the call is dropped if the field is deleted first.
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(Qt::OtherFocusReason); });
}

void AddUserDialog::renderDepartments()
{
    const auto& q = m_store->read(departmentsProvider);
    if (q.isLoading()) {
        m_departmentStack->setCurrentIndex(0);
        return;
    }
    // Read before clear(), which loses the selection. With departments 4 and 7 the items are none,
    // 4, 7: a chosen 7 is found again at index 2, and if it has left the list findData() gives -1
    // and index 0 is taken.
    const QVariant chosen = m_department->currentData();
    m_department->clear();
    // Carries no data, which submit() reads as no department. After a failed load it is the only
    // item, so a user can still be added.
    m_department->addItem(QStringLiteral("不指定部门"));
    if (q.hasValue()) {
        for (const Department& d : q.value())
            m_department->addItem(d.name, d.id);
    }
    const int keep = m_department->findData(chosen);
    m_department->setCurrentIndex(chosen.isValid() && keep >= 0 ? keep : 0);
    m_departmentStack->setCurrentIndex(1);
    fitContent();
}

void AddUserDialog::renderShops()
{
    const auto& q = m_store->read(repairShopsProvider);
    if (q.isLoading()) {
        m_shopStack->setCurrentIndex(0);
        return;
    }
    // An error that still has a value falls through and shows that list. Past this check value()
    // can be read.
    if (q.hasError() && !q.hasValue()) {
        m_shopStack->setCurrentIndex(2);
        return;
    }
    const QVariant chosen = m_shop->currentData();
    m_shop->clear();
    // Has no data, so submit() refuses it as a choice.
    m_shop->addItem(QStringLiteral("请选择修理厂"));
    for (const RepairShop& s : q.value())
        m_shop->addItem(s.name, s.id);
    const int keep = m_shop->findData(chosen);
    m_shop->setCurrentIndex(chosen.isValid() && keep >= 0 ? keep : 0);
    m_shopStack->setCurrentIndex(1);
    fitContent();
}

void AddUserDialog::roleChanged()
{
    // Another role never keeps a shop chosen for the previous one.
    if (m_shop->count() > 0)
        m_shop->setCurrentIndex(0);
    const bool shopRole = m_role->currentData().toString() == u"repair_shop";
    m_shopSection->setVisible(shopRole);
    if (shopRole)
        renderShops();
    // Needed here as well, because renderShops() returns before fitting when the list is loading
    // or failed, and is not called for other roles.
    fitContent();
}

// The dialog grows with its content up to 420 and scrolls beyond that: content 300 high gives 300,
// content 500 high gives 420.
void AddUserDialog::fitContent()
{
    m_content->adjustSize();
    m_scroll->setFixedHeight(qMin(m_content->sizeHint().height(), 420));
}

void AddUserDialog::submit()
{
    // save() sets this flag before its first await, so a second press cannot start another
    // request.
    if (m_saving)
        return;
    // A name of spaces only becomes empty and is refused; the phone is trimmed too but may stay
    // empty.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        showColoredSnackBar(this, QStringLiteral("请输入姓名"), ColorRole::Danger);
        return;
    }
    const QString role = m_role->currentData().toString();
    std::optional<qint64> shopId;
    if (role == u"repair_shop") {
        // Only page 1 offers a choice. A loading or failed list and the prompt entry all give an
        // invalid value and stop here.
        const QVariant shop = m_shopSection->isVisible() && m_shopStack->currentIndex() == 1 ? m_shop->currentData()
                                                                                             : QVariant();
        if (!shop.isValid()) {
            showColoredSnackBar(this, QStringLiteral("请选择修理厂"), ColorRole::Danger);
            return;
        }
        shopId = shop.toLongLong();
    }
    std::optional<qint64> departmentId;
    if (m_departmentStack->currentIndex() == 1 && m_department->currentData().isValid())
        departmentId = m_department->currentData().toLongLong();
    spawn(this, save(name, m_phone->text().trimmed(), role, shopId, departmentId));
}

void AddUserDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_add->setEnabled(!saving);
    m_add->setText(saving ? QStringLiteral("...") : QStringLiteral("添加"));
}

// Takes its arguments by value, since the coroutine can outlive submit() and its locals.
QCoro::Task<void> AddUserDialog::save(QString name, QString phone, QString role, std::optional<qint64> shopId,
                                      std::optional<qint64> departmentId)
{
    QPointer<AddUserDialog> self(this);
    setSaving(true);
    std::function<void()> onAdded = m_onAdded; // runs after a successful add even if the dialog is gone
    AdminActions& actions = m_store->read(adminActionsProvider);
    QCoro::Task<QString> request = actions.addUser(name, phone, role, shopId, departmentId);
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request));
    if (!failure && onAdded)
        onAdded();
    // The dialog may have been deleted or closed during the await, so no member is touched before
    // this check.
    if (!self || isClosed())
        co_return;
    // Enables the button again, so after a failure the input is still there to correct and resend.
    setSaving(false);
    if (failure)
        showColoredSnackBar(this, *failure, ColorRole::Danger);
    else
        finish(true);
}

#include "moc_add_user_dialog.cpp"
