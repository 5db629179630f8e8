/*
 * Shows one catalogue part with fields for quantity, reason and vehicle, and sends the
 * requisition. The constructor builds the widgets once, then store watches re-run renderPart and
 * renderVehicles whenever the part list or the vehicle list changes. The chosen vehicle lives in
 * m_vehicleId, not in the combo box, so it survives a rebuilt list and is what both the draft and
 * the request carry. Edits go through scheduleDraftSave and a timer to saveDraft, while
 * restoreDraft puts them back when the page opens again. submit() checks the input, awaits the
 * request, and on success clears the draft for good before it closes the page.
 */
#include "pages/inspection/parts_requisition_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/inspection/check_form_parts.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "services/api_response.h"
#include "services/form_draft.h"
#include "services/form_draft_store.h"
#include "state/store.h"
#include "services/draft_fields.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>


namespace {

// The values are page indexes of m_vehicleStack, so their order must match the order in which
// buildSkeleton adds the pages.
enum RequisitionVehiclePage { RequisitionVehiclesLoading, RequisitionVehiclesFailed, RequisitionNoVehicles,
                              RequisitionVehicleChoice };

// Used in three places that must agree: the field's first text, the fallback for a draft without a
// quantity, and the test in restoreDraft for a draft that holds nothing new.
const QString kStartQuantity = QStringLiteral("1");

QLabel* requisitionLabel(const QString& text, QWidget* parent, ColorRole role = ColorRole::Text2, int size = 14,
                         int weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setFont(appFont(size, weight));
    label->setWordWrap(true);
    label->setProperty("fg", AppPalette::roleName(role));
    return label;
}

QString requisitionUnit(const PartItem& part)
{
    // Only an absent unit falls back; a unit that is present but empty stays empty.
    return part.unit.value_or(QStringLiteral("个"));
}

// A whole decimal number with blanks around it allowed; anything else is 0.
qint64 requisitionQuantity(const QString& text)
{
    // " 12 " gives 12; "1.5", "3x", an empty text and a number too large for 64 bits give 0. "-2"
    // parses to -2, which is why submit() refuses everything up to 0 and not just 0.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// The draft timer is made in the initializer list, before buildSkeleton connects the fields to
// scheduleDraftSave, which uses it.
PartsRequisitionPage::PartsRequisitionPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_draftTimer(new DraftTimer(this, [this] { saveDraft(); }))
{
    setObjectName(QStringLiteral("partsRequisitionPage"));
    m_partId = ctx.intParam(QStringLiteral("partId"));
    // The draft belongs to the user the page was opened for, also when it closes on sign-out.
    const AuthState& auth = m_store.read(authProvider).state();
    // The key is fixed here and not read again at save time. A later sign-out or change of user
    // therefore cannot move this page's text into another user's draft.
    m_draftKey = draftKey(m_partId, auth.isLoggedIn && auth.user ? std::optional<qint64>(auth.user->id) : std::nullopt);


    // Must come before the watches and the render calls: the widget pointers have no value until
    // the skeleton exists, and the render methods write through them.
    buildSkeleton();
    m_store.watch(partsListProvider, this, [this] { renderPart(); });
    m_store.watch(myVehiclesProvider, this, [this] { renderVehicles(); });
    renderPart();
    renderVehicles();
    updateSubmitButton();
    // After the first frame, so the page is on screen before the notice.
    QTimer::singleShot(0, this, &PartsRequisitionPage::restoreDraft);
}

// This body runs before QWidget deletes the child widgets, so a save made here can still read the
// quantity and reason fields.
PartsRequisitionPage::~PartsRequisitionPage()
{
    // Edits of the last half second are kept too; a request that went through leaves no draft.
    if (!m_draftCleared)
        m_draftTimer->flush();
}

QString PartsRequisitionPage::draftKey(qint64 partId, std::optional<qint64> userId)
{
    // Part 12 and user 7 give "parts_requisition_12_7"; without a user the same part gives
    // "parts_requisition_12_0". Changing the pattern would leave drafts already stored under the
    // old key unread.
    return QStringLiteral("parts_requisition_%1_%2").arg(partId).arg(userId.value_or(0));
}

QString PartsRequisitionPage::unlistedVehicleText(qint64 vehicleId)
{
    return QStringLiteral("车辆 #%1（不在当前车辆列表中）").arg(vehicleId);
}

bool PartsRequisitionPage::isDraftSavePending() const
{
    return m_draftTimer->isPending();
}

void PartsRequisitionPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

// ---- the skeleton ---------------------------------------------------------------------------

void PartsRequisitionPage::buildSkeleton()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar sits in the outer column, outside the scroll area, so it stays in place while the
    // form scrolls.
    column->addWidget(new AppBar(QStringLiteral("配件领用"), m_ctx.router, this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent; setWidget at the end of this method hands it to the scroll area,
    // which then owns it.
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 24);
    body->setSpacing(12);

    // 1. The part.
    m_partLoading = requisitionLabel(QStringLiteral("配件信息加载中..."), content);
    m_partLoading->setObjectName(QStringLiteral("partLoading"));
    body->addWidget(m_partLoading);
    m_partMissing = requisitionLabel(QStringLiteral("该配件不存在或已停用，无法领用"), content, ColorRole::Danger);
    m_partMissing->setObjectName(QStringLiteral("partMissing"));
    body->addWidget(m_partMissing);
    m_partCard = new Card(content);
    m_partCard->setObjectName(QStringLiteral("partCard"));
    m_partCard->body()->setSpacing(6);
    m_partName = requisitionLabel(QString(), m_partCard, ColorRole::Text, 16, QFont::DemiBold);
    m_partName->setObjectName(QStringLiteral("partName"));
    m_partCard->body()->addWidget(m_partName);
    m_partStock = requisitionLabel(QString(), m_partCard);
    m_partStock->setObjectName(QStringLiteral("partStock"));
    m_partCard->body()->addWidget(m_partStock);
    body->addWidget(m_partCard);

    // 2. The quantity.
    auto* quantityBox = new QVBoxLayout;
    quantityBox->setSpacing(4);
    m_quantityLabel = requisitionLabel(QStringLiteral("数量 *"), content);
    m_quantityLabel->setObjectName(QStringLiteral("quantityLabel"));
    quantityBox->addWidget(m_quantityLabel);
    // The starting text goes in through the constructor, before textChanged is connected, so
    // opening the page does not schedule a save.
    m_quantity = new QLineEdit(kStartQuantity, content);
    m_quantityLabel->setBuddy(m_quantity);
    m_quantity->setObjectName(QStringLiteral("quantity"));
    m_quantity->setAccessibleName(QStringLiteral("数量"));
    // Only a hint for on-screen keyboards. Other text can still be typed or pasted, so submit()
    // has to parse and check it.
    m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    m_quantity->setMinimumHeight(38);
    connect(m_quantity, &QLineEdit::textChanged, this, &PartsRequisitionPage::scheduleDraftSave);
    quantityBox->addWidget(m_quantity);
    body->addLayout(quantityBox);

    // 3. The reason.
    auto* reasonBox = new QVBoxLayout;
    reasonBox->setSpacing(4);
    QLabel* reasonLabel = requisitionLabel(QStringLiteral("领用原因"), content);
    reasonBox->addWidget(reasonLabel);
    m_reason = new QPlainTextEdit(content);
    reasonLabel->setBuddy(m_reason);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setAccessibleName(QStringLiteral("领用原因"));
    // Tab moves to the next field instead of putting a tab character into the reason.
    m_reason->setTabChangesFocus(true);
    m_reason->setFont(appFont(14));
    // Room for two lines of text plus 22 pixels around them: a line spacing of 20 gives a height
    // of 62. Longer text scrolls inside the field.
    m_reason->setFixedHeight(2 * QFontMetrics(m_reason->font()).lineSpacing() + 22);
    connect(m_reason, &QPlainTextEdit::textChanged, this, &PartsRequisitionPage::scheduleDraftSave);
    reasonBox->addWidget(m_reason);
    body->addLayout(reasonBox);

    // 4. The vehicle.
    m_vehicleStack = new QStackedWidget(content);
    m_vehicleStack->setObjectName(QStringLiteral("vehicleSection"));
    auto* loading = requisitionLabel(QStringLiteral("车辆列表加载中..."), m_vehicleStack);
    loading->setObjectName(QStringLiteral("vehiclesLoading"));
    // First of the four pages, index 0; the addWidget calls below follow the order of
    // RequisitionVehiclePage.
    m_vehicleStack->addWidget(loading);

    auto* failed = new QWidget(m_vehicleStack);
    failed->setObjectName(QStringLiteral("vehicleFailure"));
    auto* failedRow = new QHBoxLayout(failed);
    failedRow->setContentsMargins(0, 0, 0, 0);
    auto* failedText = requisitionLabel(QStringLiteral("车辆列表加载失败，暂时无法提交领用"), failed, ColorRole::Danger);
    failedText->setObjectName(QStringLiteral("vehiclesFailed"));
    failedRow->addWidget(failedText, 1);
    m_vehicleRetry = new QPushButton(QStringLiteral("重试"), failed);
    m_vehicleRetry->setObjectName(QStringLiteral("vehicleRetry"));
    m_vehicleRetry->setAccessibleName(QStringLiteral("重试"));
    m_vehicleRetry->setProperty("variant", "outlined");
    // The click only invalidates the provider. The new state comes back through the watch set in
    // the constructor, which runs renderVehicles.
    connect(m_vehicleRetry, &QPushButton::clicked, this, [this] { m_store.invalidate(myVehiclesProvider); });
    failedRow->addWidget(m_vehicleRetry);
    m_vehicleStack->addWidget(failed);

    auto* none = requisitionLabel(QStringLiteral("暂无可选车辆，无法提交领用，请联系管理员"), m_vehicleStack,
                                  ColorRole::Danger);
    none->setObjectName(QStringLiteral("noVehicles"));
    m_vehicleStack->addWidget(none);

    auto* choice = new Card(m_vehicleStack);
    choice->setObjectName(QStringLiteral("vehicleCard"));
    choice->body()->setSpacing(8);
    QLabel* vehicleLabel = requisitionLabel(QStringLiteral("选择车辆 *（配件费计入该车当月成本）"), choice);
    choice->body()->addWidget(vehicleLabel);
    m_vehicleCombo = new QComboBox(choice);
    vehicleLabel->setBuddy(m_vehicleCombo);
    m_vehicleCombo->setObjectName(QStringLiteral("vehicleCombo"));
    m_vehicleCombo->setAccessibleName(QStringLiteral("选择车辆"));
    m_vehicleCombo->setPlaceholderText(QStringLiteral("请选择车辆（必选）"));
    m_vehicleCombo->setMinimumHeight(40);
    // activated fires for a choice made by the user, not for setCurrentIndex. So m_vehicleId
    // changes here only by the driver's hand, never because renderVehicles refilled the list.
    connect(m_vehicleCombo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_vehicleId = m_vehicleCombo->itemData(index).toLongLong();
        scheduleDraftSave();
    });
    choice->body()->addWidget(m_vehicleCombo);
    m_vehicleStack->addWidget(choice);
    // As tall as the state it shows, not as the tallest one.
    connect(m_vehicleStack, &QStackedWidget::currentChanged, m_vehicleStack, [stack = m_vehicleStack](int current) {
        // A page with the Ignored policy does not count in the stack's size hint. Switching to
        // index 3, for example, leaves page 3 as Preferred and sets pages 0 to 2 to Ignored, so
        // the hint follows the vehicle card alone.
        for (int i = 0; i < stack->count(); ++i)
            stack->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                             i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        stack->adjustSize();
    });
    body->addWidget(m_vehicleStack);

    // 5. Submit.
    body->addSpacing(4);
    m_submit = new FilledActionButton(QStringLiteral("提交领用申请"), ColorRole::Gold, 48, content);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setAccessibleName(QStringLiteral("提交领用申请"));
    // The click starts the coroutine and returns at once; submit() itself turns away a second
    // start while one is running.
    connect(m_submit, &QPushButton::clicked, this, [this] { spawn(this, submit()); });
    body->addWidget(m_submit);
    // Takes the spare height, so on a tall window the form stays at the top instead of spreading
    // out.
    body->addStretch(1);

    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

// ---- rendering ------------------------------------------------------------------------------

bool PartsRequisitionPage::partsLoading() const
{
    // A reload counts as loading too. Stock is then neither shown nor checked against a list that
    // is just being replaced.
    const auto& q = m_store.read(partsListProvider);
    return q.isLoading() || q.isReloading();
}

// Returns a copy, so the caller does not depend on the list staying in the store. A disabled part
// is returned as well; callers must test isDisabled() themselves.
std::optional<PartItem> PartsRequisitionPage::loadedPart() const
{
    const auto& q = m_store.read(partsListProvider);
    // These tests come before q.value() is read, so the loop below runs only on a list that has
    // loaded without an error.
    if (partsLoading() || q.hasError() || !q.hasValue())
        return std::nullopt;
    for (const PartItem& part : q.value())
        if (part.id == m_partId)
            return part;
    return std::nullopt;
}

void PartsRequisitionPage::renderPart()
{
    const bool loading = partsLoading();
    const std::optional<PartItem> part = loadedPart();
    // A disabled part is treated like one that does not exist: the card is hidden and the missing
    // notice shows. A failed load ends there too, because loadedPart then gives none.
    const bool usable = part && !part->isDisabled();
    m_partLoading->setVisible(loading);
    m_partMissing->setVisible(!loading && !usable);
    m_partCard->setVisible(usable);
    if (usable) {
        const QString code = part->partCode.value_or(QString());
        m_partName->setText(code.isEmpty() ? part->partName : part->partName + QStringLiteral("（%1）").arg(code));
        // The price is written with two decimals, 12.5 as "¥12.50"; a part without a price shows
        // "¥0.00".
        m_partStock->setText(QStringLiteral("库存 %1%2 · 档案单价 ¥%3")
                                 .arg(part->quantity)
                                 .arg(requisitionUnit(*part))
                                 .arg(part->unitPrice.value_or(0.0), 0, 'f', 2));
    }
    m_quantityLabel->setText(part ? QStringLiteral("数量 *（库存 %1%2）").arg(part->quantity).arg(requisitionUnit(*part))
                                  : QStringLiteral("数量 *"));
}

// The states are tested in order, and the value is read only once loading and error are ruled out.
// The early returns touch neither the combo box nor m_vehicleId, so a choice made before a failed
// or running load is still there afterwards.
void PartsRequisitionPage::renderVehicles()
{
    const auto& q = m_store.read(myVehiclesProvider);
    if (q.isLoading()) {
        m_vehicleStack->setCurrentIndex(RequisitionVehiclesLoading);
        return;
    }
    if (q.hasError()) {
        // The failure page stays up while a retry is being fetched; the disabled button keeps
        // further clicks from invalidating the query again.
        m_vehicleRetry->setEnabled(!q.isFetching());
        m_vehicleStack->setCurrentIndex(RequisitionVehiclesFailed);
        return;
    }
    if (q.value().isEmpty()) {
        m_vehicleStack->setCurrentIndex(RequisitionNoVehicles);
        return;
    }
    // Only the entries change: the choice stays, also one the list no longer holds.
    const QSignalBlocker block(m_vehicleCombo);
    m_vehicleCombo->clear();
    for (const Vehicle& v : q.value())
        m_vehicleCombo->addItem(v.plateNumber + QStringLiteral(" (") + v.vehicleType + QLatin1Char(')'),
                                QVariant::fromValue(v.id));
    // -1 means nothing is selected and the placeholder shows. Even a single vehicle is not
    // preselected, since the cost is booked on it and the driver has to choose.
    int index = -1;
    if (m_vehicleId) {
        index = m_vehicleCombo->findData(QVariant::fromValue(*m_vehicleId));
        if (index < 0) {
            // Still what would be sent, so the driver sees it and can pick another.
            m_vehicleCombo->addItem(unlistedVehicleText(*m_vehicleId), QVariant::fromValue(*m_vehicleId));
            // With vehicles 3 and 5 listed and 9 chosen, findData gives -1, an entry for 9 is
            // added as the third, and its index is 2.
            index = m_vehicleCombo->count() - 1;
        }
    }
    m_vehicleCombo->setCurrentIndex(index);
    m_vehicleStack->setCurrentIndex(RequisitionVehicleChoice);
}

void PartsRequisitionPage::updateSubmitButton()
{
    // Depends only on a running request. A missing part, quantity or vehicle does not grey the
    // button out; submit() names the problem in a message instead.
    m_submit->setEnabled(!m_submitting);
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("提交领用申请"));
}

// ---- the draft ------------------------------------------------------------------------------

void PartsRequisitionPage::scheduleDraftSave()
{
    // m_restoring skips the textChanged signals that restoreDraft causes itself; m_draftCleared
    // skips edits made after a request went through.
    if (m_restoring || m_draftCleared)
        return;
    m_draftTimer->schedule();
}

void PartsRequisitionPage::saveDraft()
{
    // Tested again because the timer calls this method directly, without passing through
    // scheduleDraftSave.
    if (m_restoring || m_draftCleared)
        return;
    DraftFields draft;
    draft.setId("vehicleId", m_vehicleId);
    // Kept as typed, not as a number, so an unfinished or invalid entry comes back just as the
    // user left it.
    draft.setText("quantity", m_quantity->text());
    draft.setText("reason", m_reason->toPlainText());
    m_store.appContext().formDrafts().save(m_draftKey, draft.json());
    Q_EMIT draftSaved();
}

void PartsRequisitionPage::restoreDraft()
{
    const std::optional<DraftFields> draft = DraftFields::load(m_store.appContext().formDrafts(), m_draftKey);
    if (!draft)
        return;
    const std::optional<qint64> vehicleId = draft->wholeId("vehicleId");
    const std::optional<QString> quantityText = draft->optionalText("quantity");
    const QString reasonText = draft->text("reason");
    // Only the starting values: nothing worth announcing.
    if (!vehicleId && quantityText == kStartQuantity && reasonText.isEmpty())
        return;

    // Must be set before the first setText: the fields' change signals would otherwise schedule a
    // save of the draft that is just being read.
    m_restoring = true;
    m_quantity->setText(quantityText.value_or(kStartQuantity));
    m_reason->setPlainText(reasonText);
    // Set before renderVehicles, which selects the entry from it. If the vehicles are still
    // loading, that call returns early and the choice is picked up when the watch renders the
    // finished list.
    m_vehicleId = vehicleId;
    renderVehicles();
    m_restoring = false;
    message(QStringLiteral("已恢复上次未提交的领用草稿"));
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> PartsRequisitionPage::submit()
{
    if (m_submitting)
        co_return;
    const qint64 quantity = requisitionQuantity(m_quantity->text());
    if (quantity <= 0) {
        message(QStringLiteral("请输入有效数量"));
        co_return;
    }
    // Tested before loadedPart(), which gives none both for a loading list and for a missing part;
    // without this a list still loading would be reported as a part that does not exist.
    if (partsLoading()) {
        message(QStringLiteral("配件信息加载中，请稍后再提交"));
        co_return;
    }
    const std::optional<PartItem> part = loadedPart();
    if (!part || part->isDisabled()) {
        message(QStringLiteral("该配件不存在或已停用，无法领用"));
        co_return;
    }
    // With 3 in stock a quantity of 3 passes and 4 is refused. The figure is the one in the loaded
    // list.
    if (part->quantity < quantity) {
        message(QStringLiteral("库存不足（当前 %1%2）").arg(part->quantity).arg(requisitionUnit(*part)));
        co_return;
    }
    if (!m_vehicleId) {
        message(QStringLiteral("请选择车辆（配件费会计入该车成本）"));
        co_return;
    }

    // The page can be destroyed while the request is awaited, so after the co_await no member may
    // be touched before this pointer is tested.
    QPointer<PartsRequisitionPage> self(this);
    // Set before the coroutine can suspend, so a second click during the request returns at the
    // first test of this method.
    m_submitting = true;
    updateSubmitButton();
    QPointer<InspectionActions> actions(&m_store.read(inspectionActionsProvider));
    QString failure;
    std::optional<QString> answer;
    try {
        // Without the actions object the request takes the same path as a failed one: the message
        // is shown and the button comes back.
        if (!actions)
            throw AppError(QStringLiteral("申请失败"));
        answer = co_await actions->requisitionPart(m_partId, quantity, m_reason->toPlainText(), m_vehicleId);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return; // closed meanwhile: the draft stays as it was
    m_submitting = false;
    if (answer) {
        // Three steps keep the draft from returning: the pending save is dropped, the flag blocks
        // later edits and the flush in the destructor, and then the stored draft is removed.
        m_draftTimer->cancel();
        m_draftCleared = true;
        m_store.appContext().formDrafts().clear(m_draftKey);
        // The server's own text is not shown; a request the client keeps for later says so.
        message(*answer == ApiResponse::queuedText() ? *answer : QStringLiteral("领用申请已提交"));
        // The button is not refreshed on this path, so it stays disabled while the page leaves.
        close();
        co_return;
    }
    // After a failure the page stays open with its fields and draft untouched, and the button is
    // enabled again for another try.
    message(failure);
    updateSubmitButton();
}

void PartsRequisitionPage::message(const QString& text)
{
    showSnackBar(this, text, SnackBarOptions{.durationMs = 4000});
}

void PartsRequisitionPage::close()
{
    if (m_ctx.router)
        m_ctx.router->pop();
}

#include "moc_parts_requisition_page.cpp"
