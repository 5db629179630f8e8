/*
 * Draws the repair shops as a scrolling column of cards and runs the dialogs that add, edit and
 * delete them. A change in the store reaches render through a watch; render hands the query to
 * m_shown, which calls showShops with the list to rebuild the cards. The dialogs are coroutines
 * started with spawn: they send a request through adminActionsProvider and, once it succeeds,
 * invalidate repairShopsProvider, so the cards follow the reloaded list and are not patched in
 * place. The page or dialog may be destroyed while a request is awaited, so the coroutines hold
 * QPointers and take the store pointer beforehand.
 */
#include "pages/admin/shop_management_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/admin/admin_page_parts.h"
#include "providers/admin_provider.h"
#include "providers/auth_provider.h"
#include "state/store.h"
#include "widgets/list_query_view.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/snack_bar.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace shoppage {

// A small icon and a text in the secondary colour.
QWidget* shopContactLine(const QString& icon, const QString& text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new IconView(icon, 14, ColorRole::Text2, line));
    auto* label = new QLabel(text, line);
    label->setFont(appFont(12));
    label->setProperty("fg", QStringLiteral("text2"));
    row->addWidget(label);
    return line;
}

// The form of one add or edit: four fields and the two buttons, which the save turns off and
// on. The primary button shows a progress ring in place of its label while saving.
struct ShopForm {
    // Plain pointers without ownership: the widgets belong to the dialog's widget tree, and
    // deleting the struct frees none of them.
    QLineEdit* name;
    QLineEdit* contactPerson;
    QLineEdit* contactPhone;
    QLineEdit* remark;
    QPushButton* cancel;
    QPushButton* save;
    // Page 0 is the label and page 1 the ring, in the order openForm adds them; setSaving relies
    // on these indexes.
    QStackedLayout* saveFace;

    // Turning both buttons off keeps a second click from sending the request twice. They come back
    // on only after a failure with the dialog still open; after a success the dialog finishes
    // while they are still off.
    void setSaving(bool saving)
    {
        cancel->setEnabled(!saving);
        save->setEnabled(!saving);
        saveFace->setCurrentIndex(saving ? 1 : 0);
    }
};

// The visible label may carry the required mark while the accessible name leaves it out, as in 名称*
// and 名称. The field starts without a parent and gets one from the form layout, which therefore has
// to be part of the dialog already.
QLineEdit* shopField(QFormLayout* form, const QString& label, const QString& accessible, const QString& text,
                     const char* objectName)
{
    auto* field = new QLineEdit(text);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setAccessibleName(accessible);
    field->setMinimumWidth(260);
    form->addRow(label, field);
    return field;
}

} // namespace shoppage

using namespace shoppage;

// The order matters towards the end: render dereferences m_add and m_shown, and m_shown needs
// m_view, so the widgets come first, then the watches, then the first render.
ShopManagementPage::ShopManagementPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("shopManagementPage"));
    m_add = new IconButton(QStringLiteral("add"), ColorRole::Gold, QStringLiteral("添加修理厂"));
    m_add->setObjectName(QStringLiteral("addShopButton"));
    // An empty optional puts openForm in add mode; the edit button of a card passes its shop
    // instead.
    connect(m_add, &QToolButton::clicked, this, [this] { spawn(this, openForm(std::nullopt)); });
    QVBoxLayout* column = addAdminPageHead(this, QStringLiteral("修理厂管理"), m_ctx.router, m_add);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("shopList"));
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(16, 12, 16, 16);
    m_listColumn->setSpacing(10);
    scroll->setWidget(m_list);
    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("shopListView"));
    connect(m_view, &AsyncView::retryRequested, this,
            [this] { m_ctx.store->invalidate(repairShopsProvider); });
    column->addWidget(m_view, 1);

    m_shown = std::make_unique<ListQueryView<RepairShop>>(
        m_view, [](const QString& message) { return message; },
        [this](const QList<RepairShop>& shops) { showShops(shops); });
    Store* store = m_ctx.store;
    // A change of user alters the controls but not the list, so a list already loaded is drawn
    // again directly. Without one, the render below is enough: it updates the add button and the
    // state of the view.
    store->watch(authProvider, this, [this] {
        // Who may manage decides the controls of every card.
        const auto& q = m_ctx.store->read(repairShopsProvider);
        if (q.hasValue())
            showShops(q.value());
        render();
    });
    // Stands before the first render so that this render reads the query as the call leaves it.
    refetchIfFailed(*store, repairShopsProvider);
    store->watch(repairShopsProvider, this, [this] { render(); });
    // Fills the page at once, without waiting for a change to trigger a watch.
    render();
}

// Defined here because the header only forward-declares ListQueryView, and the unique_ptr needs
// the complete type to delete it.
ShopManagementPage::~ShopManagementPage() = default;

// With nobody signed in the answer is false; the test of auth.user has to come first because the
// second half dereferences it.
bool ShopManagementPage::canManage() const
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.user && auth.user->canManageRepairShops();
}

void ShopManagementPage::render()
{
    m_add->setVisible(canManage());
    m_shown->render(m_ctx.store->read(repairShopsProvider));
}

// Rebuilds the whole column from the list, so a card holds no state that must survive a refresh.
void ShopManagementPage::showShops(const QList<RepairShop>& shops)
{
    // takeAt hands the layout item to the caller, hence the delete. Stretches are items without a
    // widget, hence the null test. deleteLater puts the end of a card off until control is back in
    // the event loop, so a handler of that card still running is not cut off.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (shops.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("暂无修理厂"), m_list);
        empty->setObjectName(QStringLiteral("shopsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setProperty("fg", QStringLiteral("text2"));
        // Equal stretches above and below centre the label vertically.
        m_listColumn->addStretch(1);
        m_listColumn->addWidget(empty);
        m_listColumn->addStretch(1);
        return;
    }
    // Asked once per pass, so the cards of one list agree on their controls.
    const bool manage = canManage();
    for (const RepairShop& shop : shops)
        m_listColumn->addWidget(buildCard(shop, manage));
    // Takes up the spare height; without it a short list would be spread over the whole scroll
    // area.
    m_listColumn->addStretch(1);
}

// The text column gets the free width and the buttons sit to its right. With manage false the
// buttons are not created at all, so the text reaches the card's edge.
QWidget* ShopManagementPage::buildCard(const RepairShop& shop, bool manage)
{
    auto* card = new Card(m_list);
    card->setObjectName(QStringLiteral("shopCard"));
    card->setAccessibleName(shop.name);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    card->body()->addLayout(row);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* name = new ElidedLabel(shop.name, 1, card);
    name->setFont(appFont(15, QFont::DemiBold));
    text->addWidget(name);
    auto* contacts = new QHBoxLayout;
    contacts->setSpacing(16);
    // A missing contact or phone gets a placeholder text, so each card shows both entries.
    contacts->addWidget(shopContactLine(
        QStringLiteral("person"), shop.contactPerson.isEmpty() ? QStringLiteral("未设置联系人") : shop.contactPerson,
        card));
    contacts->addWidget(shopContactLine(
        QStringLiteral("phone"), shop.contactPhone.isEmpty() ? QStringLiteral("未设置电话") : shop.contactPhone, card));
    contacts->addStretch(1);
    text->addLayout(contacts);
    // An absent remark and an empty one are treated alike: no label, and no gap in the column.
    if (shop.remark && !shop.remark->isEmpty()) {
        auto* remark = new QLabel(*shop.remark, card);
        remark->setObjectName(QStringLiteral("shopRemark"));
        remark->setFont(appFont(12));
        remark->setProperty("fg", QStringLiteral("text2"));
        remark->setWordWrap(true);
        text->addWidget(remark);
    }
    row->addLayout(text, 1);

    if (manage) {
        auto* edit = new IconButton(QStringLiteral("edit"), ColorRole::Gold, QStringLiteral("编辑"), 36, card);
        edit->setObjectName(QStringLiteral("editShopButton"));
        auto* remove = new IconButton(QStringLiteral("delete_outline"), ColorRole::Danger, QStringLiteral("删除"), 36, card);
        remove->setObjectName(QStringLiteral("deleteShopButton"));
        // The handlers keep their own copy of the shop, since the reference points into a list
        // that a refresh may replace.
        connect(edit, &QToolButton::clicked, this, [this, shop] { spawn(this, openForm(shop)); });
        connect(remove, &QToolButton::clicked, this, [this, shop] { spawn(this, confirmDelete(shop)); });
        row->addWidget(edit, 0, Qt::AlignVCenter);
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return card;
}

// The shop is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the caller has returned. With a shop the form edits it, without one it adds.
QCoro::Task<void> ShopManagementPage::openForm(std::optional<RepairShop> shop)
{
    QPointer<ShopManagementPage> self(this);
    const bool editing = shop.has_value();
    auto* dialog = new ModalDialog(editing ? QStringLiteral("编辑修理厂") : QStringLiteral("添加修理厂"));
    dialog->setObjectName(QStringLiteral("shopFormDialog"));
    // A stray click beside the form must not throw away what was typed.
    dialog->setBarrierDismissible(false);
    auto* form = new QFormLayout;
    dialog->body()->addLayout(form);
    auto* f = new ShopForm;
    // Owns the struct while the dialog is being built; the handlers use the raw pointer, and
    // ownership passes to the dialog's destroyed signal near the end.
    std::unique_ptr<ShopForm> ownForm(f);
    f->name = shopField(form, QStringLiteral("名称*"), QStringLiteral("名称"), editing ? shop->name : QString(),
                        "shopNameField");
    f->contactPerson = shopField(form, QStringLiteral("联系人"), QStringLiteral("联系人"),
                                 editing ? shop->contactPerson : QString(), "shopContactField");
    f->contactPhone = shopField(form, QStringLiteral("联系电话"), QStringLiteral("联系电话"),
                                editing ? shop->contactPhone : QString(), "shopPhoneField");
    // A shop without a remark opens with an empty field, and an empty field is sent as empty text.
    f->remark = shopField(form, QStringLiteral("备注"), QStringLiteral("备注"),
                          editing ? shop->remark.value_or(QString()) : QString(), "shopRemarkField");
    const QString primary = editing ? QStringLiteral("保存") : QStringLiteral("添加");
    f->cancel = dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); });
    dialog->setCancelButton(f->cancel);
    f->save = dialog->addButton(primary, [] {}, DialogButton::Filled); // the save below
    f->save->setObjectName(QStringLiteral("shopSaveButton"));
    // Needed because the button's text is cleared next, which would leave assistive tools without
    // a name for it.
    f->save->setAccessibleName(primary);
    // The label and the progress ring share the button's face.
    f->save->setText(QString());
    f->saveFace = new QStackedLayout(f->save);
    auto* label = new QLabel(primary);
    label->setAlignment(Qt::AlignCenter);
    // Clicks pass through the label to the button under it; the box around the ring does the same.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("color: inherit; background: transparent;"));
    f->saveFace->addWidget(label);
    auto* ring = new BusyIndicator(18);
    ring->setObjectName(QStringLiteral("shopSaveProgress"));
    auto* ringBox = new QWidget;
    ringBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* ringRow = new QHBoxLayout(ringBox);
    ringRow->setContentsMargins(0, 0, 0, 0);
    ringRow->addWidget(ring, 0, Qt::AlignCenter);
    f->saveFace->addWidget(ringBox);
    // Sets a floor of 72 pixels, as the button's own text is now empty and its hint may be small:
    // a hint of 60 gives 72, one of 90 stays 90.
    f->save->setMinimumWidth(qMax(f->save->sizeHint().width(), 72));

    QPointer<ModalDialog> dialogGuard(dialog);
    // The 0 of add mode is a filler that is not sent: only the update request uses the id.
    const qint64 shopId = editing ? shop->id : 0;
    Store* store = m_ctx.store;
    // The dialog is the context object, so the connection ends with it. The store is captured by
    // pointer, which lets the handler work without reading the page's members.
    QObject::connect(f->save, &QPushButton::clicked, dialog, [this, self, dialogGuard, f, editing, shopId, store] {
        // Trimming comes before the test, so a name of blanks counts as empty and the form stays
        // open. The name is the one field that must be filled.
        const QString name = f->name->text().trimmed();
        if (name.isEmpty()) {
            showSnackBar(dialogGuard, QStringLiteral("请输入修理厂名称"));
            return;
        }
        // Comes before the request is made, so the buttons are already off while it runs.
        f->setSaving(true);
        AdminActions& actions = store->read(adminActionsProvider);
        const QString person = f->contactPerson->text().trimmed();
        const QString phone = f->contactPhone->text().trimmed();
        const QString remark = f->remark->text().trimmed();
        auto request = editing ? actions.updateRepairShop(shopId, name, person, phone, remark)
                               : actions.addRepairShop(name, person, phone, remark);
        // The coroutine takes parameters and captures nothing: parameters are copied or moved into
        // its frame, while captures would vanish with the temporary lambda at its first
        // suspension.
        spawn(dialogGuard.data(), [](QCoro::Task<QString> request, QPointer<ShopManagementPage> self,
                                     QPointer<ModalDialog> dialog, ShopForm* f, Store* store) -> QCoro::Task<void> {
            QString message;
            const std::optional<QString> failure = co_await runDialogRequest(dialog.data(), std::move(request), &message);
            if (failure) {
                // The form struct is deleted with the dialog, so it is touched only after the
                // dialog is found still open. What was typed stays in the fields for another try.
                if (dialogStillOpen(dialog)) {
                    showSnackBar(dialog, *failure);
                    f->setSaving(false);
                }
                co_return;
            }
            // Comes before the checks on dialog and page, because the shop has been saved whether
            // or not either still exists.
            store->invalidate(repairShopsProvider);
            if (dialog)
                dialog->finish(true);
            if (self)
                showSnackBar(self, message);
        }(std::move(request), self, dialogGuard, f, store));
    });
    // A zero timer runs once control is back in the event loop, after showOverlay below has been
    // called. With the field as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, f->name, [name = f->name] { name->setFocus(Qt::OtherFocusReason); });
    // The form lives as long as the dialog, which deletes itself once closed.
    QObject::connect(dialog, &QObject::destroyed, [form = ownForm.release()] { delete form; });
    co_await showOverlay(this, dialog);
}

// Asks first, then sends the request. Links to orders, quotes or accounts are not looked up here;
// a request that fails shows its text and leaves the list as it was.
QCoro::Task<void> ShopManagementPage::confirmDelete(RepairShop shop)
{
    QPointer<ShopManagementPage> self(this);
    const QString question = QStringLiteral("删除修理厂 %1？\n有工单/报价/账号关联的修理厂不能删除。").arg(shop.name);
    const bool confirmed = co_await confirmAdminDelete(this, question);
    // The page may have been destroyed while the question was open, so self is tested before m_ctx
    // is read.
    if (!self || !confirmed)
        co_return;
    // Kept in a local so that the invalidation after the second wait does not need the page.
    Store* store = m_ctx.store;
    AdminActions& actions = store->read(adminActionsProvider);
    QCoro::Task<QString> request = actions.deleteRepairShop(shop.id);
    const std::optional<QString> failure = co_await failureOf(std::move(request));
    if (failure) {
        if (self)
            showSnackBar(self, *failure);
        co_return;
    }
    store->invalidate(repairShopsProvider);
    if (self)
        showSnackBar(self, QStringLiteral("已删除")); // whatever the server said
}

#include "moc_shop_management_page.cpp"
