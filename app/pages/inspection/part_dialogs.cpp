/*
 * Builds the modal dialogs for editing, adjusting and restocking a part and for setting low-stock
 * thresholds. The first three only lay out fields, prefilled from their own copy of the part, and
 * give the confirming button an empty handler; whoever opened them reads the fields and does the
 * writing. The threshold dialog works with the store itself: a row's button spawns save(), which
 * checks the text, sends the update, invalidates the parts list and records the value in m_saved.
 * isLow() prefers that value over the part's own, and markRow() turns the answer into colours.
 */
#include "pages/inspection/part_dialogs.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/inspection/parts_list_rules.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace {

// Appends a label and its edit to `into` and returns the edit for the caller to keep. Both start
// without a parent and get one from the layout that takes them in.
QLineEdit* addPartDialogField(QVBoxLayout* into, const QString& label, const QString& text, const char* name)
{
    into->addWidget(roleLabel(label, 12, "text2", nullptr));
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    QString spoken = label;
    // The star marks a required field for the eye only; "名称 *" is announced as "名称".
    spoken.remove(QStringLiteral(" *"));
    edit->setAccessibleName(spoken);
    edit->setFont(appFont(14));
    edit->setText(text);
    into->addWidget(edit);
    return edit;
}


// The unit goes through partUnitText(), as it does for the unit fields, so line and field agree.
QString partStockLine(const PartItem& part)
{
    return QStringLiteral("当前库存：") + QString::number(part.quantity) + QLatin1Char(' ') + partUnitText(part.unit);
}

// The icon is drawn in the role's colour of this moment, while the text names its role in the "fg"
// property.
QPushButton* partSmallButton(const QString& text, const QString& icon, ColorRole role, const char* name)
{
    auto* b = new QPushButton(AppIcons::icon(icon, 16, AppColors::color(role)), text);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("variant", QStringLiteral("text"));
    b->setProperty("fg", AppPalette::roleName(role));
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    return b;
}

// A threshold row: a faint danger border while its part is low.
class PartThresholdRow : public QWidget {
public:
    using QWidget::QWidget;
    // update() only schedules a repaint; paintEvent() then picks the border from m_low.
    void setLow(bool low)
    {
        m_low = low;
        update();
    }
    bool isLow() const { return m_low; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = m_low ? AppColors::danger() : AppColors::border();
        border.setAlphaF(m_low ? 0.25 : 0.5);
        p.setPen(QPen(border, 1));
        p.setBrush(AppColors::surface2());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    bool m_low = false;
};

} // namespace

// ---- part form ----------------------------------------------------------------------------------

PartFormDialog::PartFormDialog(std::optional<PartItem> part, const QString& codeHint, QWidget* parent)
    : ModalDialog(part ? QStringLiteral("编辑配件：") + part->partName : QStringLiteral("添加配件"), parent),
      m_part(std::move(part))
{
    // The title was read from `part` in the base initialiser, which runs before m_part takes the
    // value over by move. From here on only m_part holds the part, so the body must not go back to
    // the parameter.
    setObjectName(QStringLiteral("partFormDialog"));
    auto* fields = new QWidget;
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Sits above the fields and stays hidden until setError() is given a text.
    m_error = new NoticeBox(QStringLiteral("error_outline"), QString(), ColorRole::Danger, ColorRole::Danger, fields);
    m_error->setObjectName(QStringLiteral("partFormError"));
    m_error->hide();
    column->addWidget(m_error);

    // Null means add mode. It points into m_part, so it stays good for the whole constructor.
    const PartItem* p = m_part ? &*m_part : nullptr;
    m_name = addPartDialogField(column, QStringLiteral("名称 *"), p ? p->partName : QString(), "partNameField");
    // The hint serves add mode only: an edited part without a code shows an empty field, not a
    // suggested number.
    m_code = addPartDialogField(column, QStringLiteral("编码（留空自动编号）"),
                                p ? p->partCode.value_or(QString()) : codeHint, "partCodeField");
    // Just one of m_stock and m_quantity is made, and the other stays null. An existing part shows
    // its stock as plain text, because changes to it go through the adjustment, which is logged.
    if (p) {
        m_stock = roleLabel(partStockLine(*p) + QStringLiteral("（数量增减请用「盘点调整」，会记流水）"), 13, "text2",
                            fields);
        m_stock->setObjectName(QStringLiteral("partStockLine"));
        m_stock->setWordWrap(true);
        column->addWidget(m_stock);
    } else {
        m_quantity = addPartDialogField(column, QStringLiteral("初始库存"), QStringLiteral("0"), "partQuantityField");
        // The hint steers on-screen keyboards and is no validator, so whoever reads the field
        // still has to parse and check its text. The same holds for the other number fields here.
        m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    m_unit = addPartDialogField(column, QStringLiteral("单位"), p ? partUnitText(p->unit) : QStringLiteral("个"),
                                "partUnitField");
    // A missing price is prefilled like a price of zero.
    m_price = addPartDialogField(column, QStringLiteral("初始单价（新建时生效，存量请用编辑）"),
                                 p ? plainPriceText(p->unitPrice.value_or(0.0)) : QStringLiteral("0"), "partPriceField");
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_remark = addPartDialogField(column, QStringLiteral("备注"), p ? p->remark.value_or(QString()) : QString(),
                                  "partRemarkField");

    // Add mode skips this block, which leaves the status, adjust and delete pointers null. The
    // buttons get no click handler here.
    if (p) {
        auto* divider = new QFrame(fields);
        divider->setFrameShape(QFrame::HLine);
        divider->setProperty("fg", QStringLiteral("border"));
        column->addSpacing(6);
        column->addWidget(divider);
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        // The button offers the change, not the present state: a disabled part gets 启用, an active
        // one 停用.
        m_status = p->isDisabled() ? partSmallButton(QStringLiteral("启用"), QStringLiteral("play_arrow"), ColorRole::Success, "partStatusButton")
                                   : partSmallButton(QStringLiteral("停用"), QStringLiteral("pause"), ColorRole::Warning, "partStatusButton");
        m_adjust = partSmallButton(QStringLiteral("盘点调整"), QStringLiteral("tune"), ColorRole::Gold, "partAdjustButton");
        m_delete = partSmallButton(QStringLiteral("删除"), QStringLiteral("delete"), ColorRole::Danger, "partDeleteButton");
        row->addWidget(m_status);
        row->addWidget(m_adjust);
        row->addWidget(m_delete);
        row->addStretch(1);
        column->addLayout(row);
    }

    // Only the fields scroll; the cancel and save buttons are added outside the area and stay in
    // reach.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setProperty("transparentViewport", true);
    fields->setProperty("transparentViewport", true);
    scroll->setWidget(fields);
    // Taken once the column is complete, as the size hint counts what is in it by then. A hint of
    // 300 gives a minimum of 340, while 430 is capped at 460 and may scroll. The hidden error box
    // is not counted, so showing it later can also bring up the scroll bar.
    scroll->setMinimumHeight(std::min(fields->sizeHint().height() + 40, 460));
    body()->addWidget(scroll);

    m_cancel = addButton(QStringLiteral("取消"), QVariant(false), DialogButton::Text);
    m_cancel->setObjectName(QStringLiteral("partFormCancel"));
    setCancelButton(m_cancel);
    // Cancel carries a result value, while save gets an empty handler: the outcome depends on a
    // request that the dialog does not run itself.
    m_save = addButton(m_part ? QStringLiteral("保存") : QStringLiteral("添加"), [] {},
                       DialogButton::Filled);
    m_save->setObjectName(QStringLiteral("partFormSave"));
    setMaximumPanelWidth(480);
    m_name->setFocus();
}

// Locks the save button alone. When the request ends, the caption is chosen anew from the mode, so
// an edit returns to 保存 and an addition to 添加.
void PartFormDialog::setSaving(bool saving)
{
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("处理中…") : m_part ? QStringLiteral("保存") : QStringLiteral("添加"));
}

// Visibility follows whether there is a value, not whether the text is empty: an empty string
// still shows the box, and only nullopt hides it.
void PartFormDialog::setError(const std::optional<QString>& text)
{
    m_error->setText(text.value_or(QString()));
    m_error->setVisible(text.has_value());
}

std::optional<QString> PartFormDialog::error() const
{
    // isHidden() asks about the box's own flag. isVisible() would also be false while the dialog
    // itself is not on screen, and a set error would then be reported as none.
    if (m_error->isHidden())
        return std::nullopt;
    return m_error->text();
}

// ---- adjustment ---------------------------------------------------------------------------------

PartAdjustDialog::PartAdjustDialog(const PartItem& part, QWidget* parent)
    : ModalDialog(QStringLiteral("盘点调整：") + part.partName, parent), m_part(part)
{
    // The dialog keeps its own copy of the part, so the stock line goes on showing the quantity
    // from the moment it opened, even if the list reloads beneath it.
    setObjectName(QStringLiteral("partAdjustDialog"));
    auto* stock = roleLabel(partStockLine(part), 13, "text2", this);
    stock->setObjectName(QStringLiteral("adjustStockLine"));
    body()->addWidget(stock);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    auto chip = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("chip", true);
        b->setCheckable(true);
        // Works between checkable buttons of one parent, which the chips share once body() takes
        // in their row. Checking one clears the other, and clicking the checked one does not clear
        // it.
        b->setAutoExclusive(true);
        b->setAccessibleName(text);
        b->setCursor(Qt::PointingHandCursor);
        chips->addWidget(b);
        return b;
    };
    m_gain = chip(QStringLiteral("盘盈（+）"), "adjustGainChip");
    m_loss = chip(QStringLiteral("盘亏（-）"), "adjustLossChip");
    // One chip has to start checked; exclusivity alone would allow neither, and isGain() would
    // then read as a loss.
    m_gain->setChecked(true);
    chips->addStretch(1);
    body()->addLayout(chips);
    // Holds the size of the change, while the direction comes from the chips: 3 under 盘亏 means
    // three fewer. It starts empty, so an amount has to be typed.
    m_amount = addPartDialogField(body(), QStringLiteral("调整数量 *"), QString(), "adjustAmountField");
    m_amount->setInputMethodHints(Qt::ImhDigitsOnly);
    m_reason = addPartDialogField(body(), QStringLiteral("原因（建议填写）"), QString(), "adjustReasonField");
    QPushButton* cancel = addButton(QStringLiteral("取消"), QVariant(false), DialogButton::Text);
    cancel->setObjectName(QStringLiteral("adjustCancel"));
    setCancelButton(cancel);
    m_confirm = addButton(QStringLiteral("确认调整"), [] {}, DialogButton::Filled);
    m_confirm->setObjectName(QStringLiteral("adjustConfirm"));
    setMaximumPanelWidth(440);
    m_amount->setFocus();
}

// Asking one chip is enough, since the two exclude each other and one is checked from the start.
bool PartAdjustDialog::isGain() const { return m_gain->isChecked(); }

// ---- restock ------------------------------------------------------------------------------------

PartRestockDialog::PartRestockDialog(const PartItem& part, QWidget* parent)
    : ModalDialog(QStringLiteral("入库：") + part.partName, parent), m_part(part)
{
    setObjectName(QStringLiteral("partRestockDialog"));
    auto* stock = roleLabel(partStockLine(part), 13, "text2", this);
    stock->setObjectName(QStringLiteral("restockStockLine"));
    body()->addWidget(stock);
    // Always shows two decimals: 12.5 reads ¥12.50, and a part without a price reads ¥0.00.
    auto* price = roleLabel(QStringLiteral("档案单价：¥") + QString::number(part.unitPrice.value_or(0.0), 'f', 2)
                                + QStringLiteral("（本次单价/单位仅记入库流水，不改档案价）"),
                            12, "text2", this);
    price->setObjectName(QStringLiteral("restockPriceNote"));
    price->setWordWrap(true);
    body()->addWidget(price);
    m_quantity = addPartDialogField(body(), QStringLiteral("入库数量"), QStringLiteral("0"), "restockQuantityField");
    m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    m_unit = addPartDialogField(body(), QStringLiteral("单位（仅记流水）"), partUnitText(part.unit), "restockUnitField");
    // A missing price and a price of zero both leave the field blank, so no zero has to be deleted
    // before typing; a price of 12.5 is prefilled.
    const bool priced = part.unitPrice && *part.unitPrice != 0.0;
    m_price = addPartDialogField(body(), QStringLiteral("单价（元）"), priced ? plainPriceText(*part.unitPrice) : QString(),
                                 "restockPriceField");
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QPushButton* cancel = addButton(QStringLiteral("取消"), QVariant(false), DialogButton::Text);
    cancel->setObjectName(QStringLiteral("restockCancel"));
    setCancelButton(cancel);
    m_confirm = addButton(QStringLiteral("确认入库"), [] {}, DialogButton::Filled);
    m_confirm->setObjectName(QStringLiteral("restockConfirm"));
    setMaximumPanelWidth(440);
    m_quantity->setFocus();
}

// ---- thresholds ---------------------------------------------------------------------------------

PartThresholdDialog::PartThresholdDialog(Store& store, QList<PartItem> parts, QWidget* parent)
    : ModalDialog(QStringLiteral("库存阈值设置"), parent), m_store(&store), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("partThresholdDialog"));
    auto* note = roleLabel(QStringLiteral("低于阈值的配件将在列表中显示红色警示"), 12, "text2", this);
    note->setObjectName(QStringLiteral("thresholdNote"));
    body()->addWidget(note);

    auto* list = new QWidget;
    list->setProperty("transparentViewport", true);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Builds one row per part and files its widgets under the part's id, which is how save() and
    // markRow() find them again.
    for (const PartItem& part : m_parts) {
        auto* row = new PartThresholdRow(list);
        row->setObjectName(QStringLiteral("thresholdRow%1").arg(part.id));
        row->setAccessibleName(part.partName);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 8, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = roleLabel(part.partName, 14, "text", row);
        name->setWordWrap(false);
        name->setMinimumWidth(40);
        // Ignoring the label's preferred width stops a long name from pushing the field and button
        // out of the fixed-width list; the name is cut short instead.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        auto* stock = roleLabel(QStringLiteral("库存 ") + QString::number(part.quantity) + partUnitText(part.unit), 12,
                                "text2", row);
        texts->addWidget(stock);
        auto* error = roleLabel(QString(), 11, "danger", row);
        error->setObjectName(QStringLiteral("thresholdError%1").arg(part.id));
        // A hidden label takes no room, so the row grows only once its own input is refused.
        error->hide();
        texts->addWidget(error);
        line->addLayout(texts, 1);
        auto* field = new QLineEdit(QString::number(part.threshold), row);
        field->setObjectName(QStringLiteral("thresholdField%1").arg(part.id));
        field->setAccessibleName(part.partName + QStringLiteral(" 阈值"));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(72);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        line->addWidget(field);
        auto* save = new QPushButton(QStringLiteral("保存"), row);
        save->setObjectName(QStringLiteral("thresholdSave%1").arg(part.id));
        save->setAccessibleName(QStringLiteral("保存"));
        // The buttons all say 保存, so the description tells a screen reader which part each one
        // belongs to.
        save->setAccessibleDescription(part.partName);
        save->setProperty("variant", QStringLiteral("outlined"));
        save->setCursor(Qt::PointingHandCursor);
        // The id is captured by value, because `part` is only the loop's reference. `this->` is
        // needed as the local button `save` hides the method of that name.
        connect(save, &QPushButton::clicked, this, [this, id = part.id] { spawn(this, this->save(id)); });
        line->addWidget(save);
        column->addWidget(row);
        m_rows.insert(part.id, row);
        m_fields.insert(part.id, field);
        m_saves.insert(part.id, save);
        m_errors.insert(part.id, error);
        m_stockLines.insert(part.id, stock);
        // Has to follow the inserts: markRow() looks the row and its stock line up by id and uses
        // them without a null check.
        markRow(part);
    }
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setProperty("transparentViewport", true);
    scroll->setWidget(list);
    scroll->setFixedWidth(380);
    // A list 200 high gives a minimum of 204; one of 600 stops at 420 and scrolls.
    scroll->setMinimumHeight(std::min(list->sizeHint().height() + 4, 420));
    body()->addWidget(scroll);
    m_close = addButton(QStringLiteral("关闭"), QVariant(true), DialogButton::Text);
    m_close->setObjectName(QStringLiteral("thresholdClose"));
    setCancelButton(m_close);
    setDefaultButton(m_close);
    setMaximumPanelWidth(440);
}

// None means that no save for this part has succeeded since the dialog opened. A saved 0 is still
// a value, which is why the result is an optional and not a plain number.
std::optional<qint64> PartThresholdDialog::savedThreshold(qint64 partId) const
{
    const auto it = m_saved.constFind(partId);
    return it == m_saved.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

// Compares the quantity the dialog opened with, and the limit itself counts as low: a stock of 5
// is low at threshold 5 but not at 4. An unknown id is reported as not low.
bool PartThresholdDialog::isLow(qint64 partId) const
{
    for (const PartItem& p : m_parts)
        if (p.id == partId)
            return p.quantity <= savedThreshold(partId).value_or(p.threshold);
    return false;
}

void PartThresholdDialog::markRow(const PartItem& part)
{
    const bool low = isLow(part.id);
    // The cast holds because the constructor puts nothing but PartThresholdRow objects into
    // m_rows.
    static_cast<PartThresholdRow*>(m_rows.value(part.id))->setLow(low);
    m_stockLines.value(part.id)->setProperty("fg", low ? QStringLiteral("danger") : QStringLiteral("text2"));
    // Changing a property does not make the style look at its rules again; taking the label out
    // and polishing it anew does. Both calls must come after setProperty(), or the old colour
    // stays.
    m_stockLines.value(part.id)->style()->unpolish(m_stockLines.value(part.id));
    m_stockLines.value(part.id)->style()->polish(m_stockLines.value(part.id));
}

// Saves one row. Everything needed after the wait is either held in locals or guarded by `self`,
// because the dialog can be closed or destroyed while the request runs.
QCoro::Task<void> PartThresholdDialog::save(qint64 partId)
{
    QPointer<PartThresholdDialog> self(this);
    // value() gives null for an id without a row, and the call then ends quietly.
    QLineEdit* field = m_fields.value(partId);
    if (!field)
        co_return;
    QLabel* error = m_errors.value(partId);
    // The text is read once, before the request, so typing during the wait does not change what is
    // sent or recorded. Text that is no valid threshold ends here, with a message under its own
    // row and nothing sent.
    const std::optional<qint64> value = readThresholdField(field->text());
    if (!value) {
        error->setText(QStringLiteral("请输入整数阈值"));
        error->show();
        co_return;
    }
    // Clears the message left by an earlier refused attempt.
    error->hide();
    // Copied out of the member because the list is invalidated after the wait, when `this` may no
    // longer exist.
    Store* store = m_store;
    auto request = store->read(inspectionActionsProvider).updateThreshold(partId, *value);
    // Comes back empty on success and otherwise holds the message to show.
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request));
    // Stored even when the dialog went meanwhile: the list shows the new threshold and its colour.
    if (!failure)
        store->invalidate(partsListProvider);
    // `self` is tested first, so isClosed() is only called on a dialog that still exists.
    if (!self || isClosed())
        co_return; // a failure went to the window
    // A failed save leaves m_saved, the marking and the typed text as they were, so the same value
    // can be sent again.
    if (failure) {
        showSnackBar(this, *failure);
        co_return;
    }
    // Recorded before markRow(), since isLow() looks here first and m_parts keeps the old
    // threshold. With a stock of 5, raising the threshold from 3 to 8 turns 5 <= 3 into 5 <= 8,
    // and the row goes red at once.
    m_saved.insert(partId, *value);
    for (const PartItem& p : m_parts)
        if (p.id == partId)
            markRow(p);
}

#include "moc_part_dialogs.cpp"
