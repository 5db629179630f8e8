// The managers' writes of "配件库存": the dialogs the page opens over itself and what they
// send; and the settling of pending requisitions.
#include "pages/inspection/parts_list_page.h"

#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/inspection/part_dialogs.h"
#include "pages/inspection/parts_list_rules.h"
#include "pages/inspection/requisition_list.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QLineEdit>
#include <QPushButton>

// ---- managers' writes ---------------------------------------------------------------------------

PartFormDialog* PartsListPage::openPartForm(std::optional<PartItem> part)
{
    // Only a new part gets a code hint. While the list has no value yet, the hint is worked out
    // from an empty list instead of holding the form back.
    const QList<PartItem>* all = m_ctx.store->read(partsListProvider).valueOrNull();
    const QString hint = part ? QString() : nextCodeHint(all ? *all : QList<PartItem>());
    auto* form = new PartFormDialog(part, hint);
    // The click handlers hold the form through a QPointer, which reads null once the form is
    // deleted, so a late click cannot touch a dead pointer.
    QPointer<PartFormDialog> guard(form);
    connect(form->saveButton(), &QPushButton::clicked, this, [this, guard] { spawn(this, savePartForm(guard)); });
    if (part) {
        // Adjusting and deleting go on after the form is dismissed, so their handlers carry their
        // own copy of the record instead of asking the form for it.
        const PartItem p = *part;
        connect(form->statusButton(), &QPushButton::clicked, this, [this, guard] { spawn(this, togglePartStatus(guard)); });
        connect(form->adjustButton(), &QPushButton::clicked, this, [this, guard, p] {
            if (guard)
                guard->dismiss();
            openAdjust(p);
        });
        connect(form->deleteButton(), &QPushButton::clicked, this, [this, guard, p] {
            if (guard)
                guard->dismiss();
            spawn(this, deletePart(p));
        });
    }
    OverlayHost::of(this)->push(form);
    form->nameField()->setFocus();
    return form;
}

// Checks the form, reads its fields, sends an add or an edit and ends in partWritten. Either the
// page or the form may go away during the request, so after the co_await the code uses only the
// QPointers and the store pointer kept in a local.
QCoro::Task<void> PartsListPage::savePartForm(QPointer<PartFormDialog> form)
{
    QPointer<PartsListPage> self(this);
    // A form that is already saving ignores the click, so pressing twice does not send the part
    // twice.
    if (!form || form->isBusy())
        co_return;
    const QString name = form->nameField()->text().trimmed();
    if (name.isEmpty()) {
        form->setError(QStringLiteral("请输入配件名称"));
        co_return;
    }
    // A price that does not read is refused rather than saved as 0.
    const std::optional<double> price = readFormPrice(form->priceField()->text());
    if (!price) {
        form->setError(QStringLiteral("单价格式不正确，请输入数字"));
        co_return;
    }
    // The checks have passed. The remaining fields are copied into locals before the first
    // co_await, because the form may no longer exist when the request returns.
    form->setSaving(true);
    form->setError(std::nullopt);
    const QString code = form->codeField()->text().trimmed();
    const QString remark = form->remarkField()->text().trimmed();
    const QString unit = form->unitField()->text().trimmed();
    const std::optional<PartItem> part = form->part();
    // The form may have no quantity field, and then the quantity is 0, as it is for text that does
    // not read as an integer. Only addPart receives it; an edit leaves the stock alone.
    const qint64 quantity = form->quantityField() ? readIntegerField(form->quantityField()->text()).value_or(0) : 0;
    InspectionActions& actions = m_ctx.store->read(inspectionActionsProvider);
    Store* store = m_ctx.store;
    // For a new part the success text is filled in by the request through the out parameter; an
    // edit sets a fixed text.
    QString done;
    std::optional<QString> failure;
    if (part) {
        auto request = actions.editPart(part->id, code, name, remark, unit, *price);
        failure = co_await runDialogRequest(form.data(), std::move(request));
        done = QStringLiteral("配件已更新");
    } else {
        auto request = actions.addPart(code, name, quantity, remark, unit, *price);
        failure = co_await runDialogRequest(form.data(), std::move(request), &done);
    }
    if (form)
        form->setSaving(false);
    // On failure the form stays open with what was typed, so the user can correct it and save
    // again. Nothing is invalidated, since partWritten is not reached.
    if (failure) {
        if (dialogStillOpen(form))
            form->setError(*failure);
        co_return;
    }
    partWritten(self, form.data(), store, done, ColorRole::Success);
}

// Sends the opposite of the status held in the form's record: a disabled part is sent "active",
// one in use "disabled". A failure is shown over the form, which stays open; success closes it
// through partWritten.
QCoro::Task<void> PartsListPage::togglePartStatus(QPointer<PartFormDialog> form)
{
    QPointer<PartsListPage> self(this);
    if (!form || !form->part())
        co_return;
    const PartItem part = *form->part();
    Store* store = m_ctx.store;
    QString done;
    auto request = store->read(inspectionActionsProvider)
                       .setPartStatus(part.id, part.isDisabled() ? QStringLiteral("active") : QStringLiteral("disabled"));
    const std::optional<QString> failure = co_await runDialogRequest(form.data(), std::move(request), &done);
    if (failure) {
        if (dialogStillOpen(form))
            showSnackBar(form, *failure);
        co_return;
    }
    partWritten(self, form.data(), store, done, std::nullopt);
}

// The part is taken by value: a coroutine's frame keeps its own copy of such a parameter, so the
// record stays valid while the question is open and the request runs.
QCoro::Task<void> PartsListPage::deletePart(PartItem part)
{
    QPointer<PartsListPage> self(this);
    ConfirmOptions options;
    options.confirmText = QStringLiteral("删除");
    options.danger = true;
    const std::optional<bool> yes = co_await confirmDialog(
        this, QStringLiteral("确认删除"),
        QStringLiteral("确定要删除配件\"%1\"吗？\n有领用记录的配件无法物理删除，请改用「停用」：停用后不再出现在领用列表，历史领用记录保留。")
            .arg(part.partName),
        options);
    // Three cases end here with nothing sent: the page has gone, the question was closed without
    // an answer, or the answer was no.
    if (!self || !yes || !*yes)
        co_return;
    Store* store = m_ctx.store;
    std::optional<QString> failure;
    try {
        co_await store->read(inspectionActionsProvider).deletePart(part.id);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The caches are invalidated before the page is checked. The deleted part must leave the
    // store's list even when the page that asked for it no longer exists.
    if (!failure) {
        store->invalidate(partsListProvider);
        store->invalidate(partStatsProvider);
    }
    if (!self)
        co_return;
    if (failure)
        snack(*failure, ColorRole::Danger);
    else
        snack(QStringLiteral("配件已删除"), ColorRole::Success);
}

// Opens the stock correction. A click is checked in turn for a positive amount, for a result that
// is not negative and for another write on the same part; then the id is marked and the request
// sent.
PartAdjustDialog* PartsListPage::openAdjust(const PartItem& part)
{
    auto* dialog = new PartAdjustDialog(part);
    QPointer<PartAdjustDialog> guard(dialog);
    connect(dialog->confirmButton(), &QPushButton::clicked, this, [this, guard] {
        if (!guard)
            return;
        // Checked and sent from the page: the set of parts in flight lives here.
        const qint64 amount = readIntegerField(guard->amountField()->text()).value_or(0);
        // Empty or unreadable text has become 0 by now, so it is turned away here together with a
        // typed 0 or a negative number.
        if (amount <= 0) {
            snack(QStringLiteral("请输入大于 0 的调整数量"));
            return;
        }
        const PartItem& p = guard->part();
        const qint64 delta = guard->isGain() ? amount : -amount;
        // With 5 in stock, a loss of 7 gives a delta of -7 and 5 - 7 = -2, which is refused; a
        // loss of 5 leaves exactly 0 and is sent.
        if (p.quantity + delta < 0) {
            snack(QStringLiteral("调整后库存不能为负（当前 %1）").arg(p.quantity));
            return;
        }
        // The set is shared with openRestock, so a running restock also blocks an adjustment of
        // that part. The id goes in before the request starts and is taken out by endStockWrite.
        if (m_inFlight.contains(p.id))
            return;
        m_inFlight.insert(p.id);
        const QString reason = guard->reasonField()->text().trimmed();
        // The lambda captures nothing on purpose. Captures would live in the temporary lambda
        // object, which is gone after this statement, while parameters are copied into the
        // coroutine frame and last until it ends.
        spawn(this, [](QPointer<PartsListPage> page, QPointer<PartAdjustDialog> dialog, Store* store, qint64 id,
                       qint64 delta, QString reason) -> QCoro::Task<void> {
            QString done;
            auto request = store->read(inspectionActionsProvider).adjustPartStock(id, delta, reason);
            const std::optional<QString> failure = co_await runDialogRequest(dialog.data(), std::move(request), &done);
            endStockWrite(page, dialog.data(), store, id, failure, done);
        }(QPointer<PartsListPage>(this), guard, m_ctx.store, p.id, delta, reason));
    });
    OverlayHost::of(this)->push(dialog);
    dialog->amountField()->setFocus();
    return dialog;
}

// The common end of an adjustment and a restock. The id is released first, whatever the outcome,
// since otherwise a failed write would block that part for as long as the page lives.
void PartsListPage::endStockWrite(QPointer<PartsListPage> page, OverlayEntry* dialog, Store* store, qint64 id,
                                  const std::optional<QString>& failure, const QString& done)
{
    if (page)
        page->m_inFlight.remove(id);
    if (failure) {
        if (dialog && !dialog->isClosed())
            showSnackBar(dialog, *failure);
        return;
    }
    partWritten(page, dialog, store, done, ColorRole::Success);
}

// The page and the dialog may each be null by now. The store comes as a separate argument so that
// the list and totals are renewed even without a page; only the message needs one.
void PartsListPage::partWritten(const QPointer<PartsListPage>& page, OverlayEntry* dialog, Store* store,
                                const QString& done, std::optional<ColorRole> role)
{
    if (dialog)
        dialog->finish(true);
    store->invalidate(partsListProvider);
    store->invalidate(partStatsProvider);
    if (page)
        page->snack(done, role);
}

PartRestockDialog* PartsListPage::openRestock(const PartItem& part)
{
    auto* dialog = new PartRestockDialog(part);
    QPointer<PartRestockDialog> guard(dialog);
    connect(dialog->confirmButton(), &QPushButton::clicked, this, [this, guard] {
        if (!guard)
            return;
        const PartItem& p = guard->part();
        if (m_inFlight.contains(p.id))
            return;
        // Empty, unreadable, zero or negative text ends the click before the id is marked, so the
        // dialog can be used again at once.
        const std::optional<qint64> quantity = readIntegerField(guard->quantityField()->text());
        if (!quantity || *quantity <= 0)
            return;
        const QString unit = guard->unitField()->text().trimmed();
        bool priced = false;
        const double price = guard->priceField()->text().trimmed().toDouble(&priced);
        const std::optional<double> unitPrice = priced ? std::optional<double>(price) : std::nullopt;
        m_inFlight.insert(p.id);
        spawn(this, [](QPointer<PartsListPage> page, QPointer<PartRestockDialog> dialog, Store* store, qint64 id,
                       qint64 quantity, QString unit, std::optional<double> unitPrice) -> QCoro::Task<void> {
            auto request = store->read(inspectionActionsProvider).restockPart(id, quantity, unit, unitPrice);
            const std::optional<QString> failure = co_await runDialogRequest(dialog.data(), std::move(request));
            endStockWrite(page, dialog.data(), store, id, failure, QStringLiteral("入库成功"));
        }(QPointer<PartsListPage>(this), guard, m_ctx.store, p.id, *quantity, unit, unitPrice));
    });
    OverlayHost::of(this)->push(dialog);
    dialog->quantityField()->setFocus();
    return dialog;
}

// Returns null when the list has no value, because the dialog is built from the loaded parts. It
// gets the parts visible now, so disabled ones are included only while a manager has them shown.
PartThresholdDialog* PartsListPage::openThresholds()
{
    if (!m_ctx.store->read(partsListProvider).hasValue()) {
        snack(QStringLiteral("配件列表加载中，请稍后再试"));
        return nullptr;
    }
    auto* dialog = new PartThresholdDialog(*m_ctx.store, visibleNow());
    // However it closes, the list and the totals are read again.
    connect(dialog, &OverlayEntry::closed, this, [this] { invalidateParts(); });
    OverlayHost::of(this)->push(dialog);
    return dialog;
}

// When decideRequisition yields false, nothing is invalidated. Otherwise the requisitions, the
// parts and the totals are read again, and the pending box is rebuilt through its own watch on the
// requisitions.
QCoro::Task<void> PartsListPage::settleRequisition(qint64 id, bool confirm)
{
    Store* store = m_ctx.store;
    // Made apart from the co_await: a lambda in that expression would live in the coroutine
    // frame (GCC's -Wsubobject-linkage in a batch).
    QCoro::Task<bool> decided =
        decideRequisition(this, *store, id, confirm, [this](const QString& text) { snack(text); });
    if (!co_await std::move(decided))
        co_return;
    store->invalidate(partRequisitionsProvider(std::nullopt));
    invalidateParts();
}
