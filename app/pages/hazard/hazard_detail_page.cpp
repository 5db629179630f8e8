/*
 * Shows one hazard record and lets the signed-in user act on it. render() runs when the record or
 * the sign-in changes: it rebuilds the read-only cards, while the rectification card and the
 * action buttons are made once and then shown or hidden as offerFor() allows. An action asks for
 * its answer in a dialog or takes it from the rectification card, then calls the hazard actions
 * object. The outcome returns through the store to onActionsChanged(), which reports it and, after
 * a success, has the record read again. Coroutines that wait for a dialog test a QPointer to the
 * page before they go on.
 */
#include "pages/hazard/hazard_detail_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/hazard/hazard_parts.h"
#include "providers/auth_provider.h"
#include "providers/hazard_provider.h"
#include "providers/safety_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/media_section.h"
#include "widgets/media_thumbnail.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>


namespace {

// Serves as both the fixed label width and the minimum of the label column, so the values line up
// between the cards as well.
constexpr int kLabelWidth = 72;

// The palette role of a status or severity colour, so the label follows palette changes.
ColorRole roleOf(const PaletteColor& color)
{
    // Tries the roles in order and takes the first match; a colour that belongs to no role ends as
    // plain text colour.
    for (int i = 0; i < kColorRoleCount; ++i)
        if (color.isRole(static_cast<ColorRole>(i)))
            return static_cast<ColorRole>(i);
    return ColorRole::Text;
}

QLabel* valueLabel(const QString& text, ColorRole color, QWidget* parent)
{
    // The temporary byte array lives until the end of this statement, so the pointer is valid
    // during the call only.
    QLabel* label = roleLabel(text, 14, AppPalette::roleName(color).toLatin1().constData(), parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Label and value rows, the labels in a column of fixed width.
class FactRows {
public:
    // The grid and labels belong to the card, not to this helper, so a FactRows may be a local or
    // even a temporary, as for the location card.
    explicit FactRows(Card* card) : m_card(card), m_grid(new QGridLayout)
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(12);
        m_grid->setVerticalSpacing(10);
        m_grid->setColumnMinimumWidth(0, kLabelWidth);
        m_grid->setColumnStretch(1, 1);
        card->body()->addLayout(m_grid);
    }

    QLabel* add(const QString& label, const QString& value, ColorRole color = ColorRole::Text)
    {
        // An empty QGridLayout already reports one row, so the first fact goes to row 1 and the
        // next to row 2; row 0 stays empty and takes no height.
        const int row = m_grid->rowCount();
        QLabel* name = roleLabel(label, 14, "text2", m_card);
        name->setFixedWidth(kLabelWidth);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel* shown = valueLabel(value, color, m_card);
        name->setBuddy(shown);
        // A screen reader gets the label as the name and the value as the description, so the
        // value makes sense when it is met alone.
        shown->setAccessibleName(label);
        shown->setAccessibleDescription(value);
        m_grid->addWidget(name, row, 0);
        m_grid->addWidget(shown, row, 1);
        return shown;
    }

private:
    Card* m_card;
    QGridLayout* m_grid;
};

Card* textCard(const QString& title, const QString& text, ColorRole color, const QString& name, QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(name);
    card->setTitle(title);
    QLabel* body = valueLabel(text, color, card);
    body->setAccessibleName(title);
    body->setAccessibleDescription(text);
    card->body()->addWidget(body);
    return card;
}

Card* photoCard(const QString& title, const QStringList& photos, const QString& name, MediaServices services,
                QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(name);
    card->setTitle(title);
    QWidget* grid = hazardPhotoGrid(photos, services, card);
    // The grid's name derives from the card's: "photosBefore" holds "photosBeforeGrid".
    grid->setObjectName(name + QStringLiteral("Grid"));
    card->body()->addWidget(grid);
    return card;
}

FilledActionButton* actionButton(const QString& text, ColorRole role, const QString& name, QWidget* parent)
{
    // One role in three strengths: 0.15 for the fill, 0.4 for the border and full for the text, so
    // the whole button follows a palette change.
    auto* b = new FilledActionButton(text, PaletteColor(role, 0.15), 44, parent);
    b->setTextColor(PaletteColor(role));
    b->setBorderColor(PaletteColor(role, 0.4));
    b->setObjectName(name);
    b->setAccessibleName(text);
    return b;
}

void dangerSnack(QWidget* context, const QString& text)
{
    SnackBarOptions options;
    options.background = PaletteColor(ColorRole::Danger);
    options.textColor = PaletteColor(Qt::white);
    showSnackBar(context, text, options);
}

bool hasText(const std::optional<QString>& text)
{
    // A missing text and an empty one count alike, so neither gets a card or a blank name.
    return text && !text->isEmpty();
}

} // namespace

HazardDetailPage::Offer HazardDetailPage::offerFor(const Hazard& hazard, const std::optional<User>& user)
{
    Offer offer;
    if (!user)
        return offer;
    // Each offer needs both a fitting record and a fitting user. For a "completed" hazard reported
    // by user 5, user 5 is offered the acceptance even without the manager's right, but never the
    // assignment.
    const bool manager = user->canManageHazards();
    const bool reporter = user->id == hazard.reporterId;
    // With nobody assigned this is false for all users, so the rectification card stays hidden
    // until someone is named.
    const bool responsible = hazard.responsibleId && *hazard.responsibleId == user->id;
    offer.assign = hazard.canAssign() && manager;
    offer.rectify = hazard.canRectify() && responsible;
    // Acceptance tests the status itself and rejection asks canVerify(), so the two buttons are
    // decided separately and one may show without the other.
    offer.verify = hazard.status == u"completed" && (manager || reporter);
    offer.reject = hazard.canVerify() && (manager || reporter);
    return offer;
}

HazardDetailPage::HazardDetailPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_id(ctx.intParam(QStringLiteral("hazardId")))
{
    setObjectName(QStringLiteral("hazardDetailPage"));
    // Comes before the watches and the first render, which use the view, the column and the
    // buttons without a null test.
    buildSkeleton();
    m_store.watch(hazardDetailProvider(m_id), this, [this] { render(); });
    m_store.watch(authProvider, this, [this] { render(); });
    // Only outcomes that come while the page is open: what the actions object holds now is
    // another page's.
    m_store.watch(hazardActionsProvider, this, [this] { onActionsChanged(); });
    render();
}

void HazardDetailPage::buildSkeleton()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("隐患详情"), m_ctx.router, this));

    const ScrollColumn page = pageScrollColumn(QStringLiteral("hazardDetailScroll"), 12);
    m_column = page.column;
    // The rectification card and the buttons get the scrolled widget as parent, and renderHazard()
    // finds it again through that card.
    QWidget* body = page.scroll->widget();
    m_view = new AsyncView(page.scroll, this);
    m_view->setObjectName(QStringLiteral("hazardDetailView"));
    outer->addWidget(m_view, 1);

    // The rectification card: built once, so its text and photos outlive a reload.
    auto* rectify = new Card(body);
    rectify->setObjectName(QStringLiteral("rectifyCard"));
    rectify->setTitle(QStringLiteral("提交整改"));
    MediaSectionOptions mediaOptions;
    mediaOptions.photosOnly = true;
    mediaOptions.framed = false;
    mediaOptions.caption = false;
    mediaOptions.addTileWhenFull = true; // the picker refuses a seventh with its notice
    m_rectifyPhotos = new MediaSection(m_store.appContext(), mediaOptions, rectify);
    m_rectifyPhotos->setObjectName(QStringLiteral("rectifyPhotos"));
    m_rectifyPhotos->setTabRoot(this);
    rectify->body()->addWidget(m_rectifyPhotos);
    m_rectifyText = hazardTextArea(QStringLiteral("rectifyText"), QStringLiteral("整改说明"), QStringLiteral("请填写整改说明..."), 3,
                                   rectify);
    rectify->body()->addWidget(m_rectifyText);
    auto* submit = new FilledActionButton(QStringLiteral("提交整改"), ColorRole::Success, 46, rectify);
    submit->setObjectName(QStringLiteral("rectifySubmit"));
    submit->setAccessibleName(QStringLiteral("提交整改"));
    // The button and submitRectification() both reach send() through this object.
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(submit);
    rectify->body()->addWidget(submit);
    m_rectifyCard = rectify;
    m_column->addWidget(rectify);

    m_actions = new QWidget(body);
    m_actions->setObjectName(QStringLiteral("hazardActions"));
    auto* row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(12);
    m_assignButton = actionButton(QStringLiteral("指定整改人"), ColorRole::Warning, QStringLiteral("assignButton"), m_actions);
    // A slot cannot co_await, so spawn() takes over the task with the page as its context; the
    // other two buttons do the same.
    connect(m_assignButton, &QPushButton::clicked, this, [this] { spawn(this, assign()); });
    m_verifyButton = actionButton(QStringLiteral("验收通过"), ColorRole::Success, QStringLiteral("verifyButton"), m_actions);
    connect(m_verifyButton, &QPushButton::clicked, this, [this] { spawn(this, verify()); });
    m_rejectButton = actionButton(QStringLiteral("驳回整改"), ColorRole::Danger, QStringLiteral("rejectButton"), m_actions);
    connect(m_rejectButton, &QPushButton::clicked, this, [this] { spawn(this, reject()); });
    for (QWidget* b : {m_assignButton, m_verifyButton, m_rejectButton})
        row->addWidget(b, 1);
    m_column->addWidget(m_actions);
    m_column->addStretch(1);
}

void HazardDetailPage::render()
{
    // The order of the tests matters: the value is looked at only after loading and errors are
    // ruled out. It is itself an optional, and an empty one means that the read succeeded but
    // there is no such hazard.
    const QueryState<std::optional<Hazard>>& q = m_store.read(hazardDetailProvider(m_id));
    if (q.isLoading()) {
        m_view->showLoading();
    } else if (q.hasError()) {
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
    } else if (!q.value()) {
        m_view->showError(QStringLiteral("隐患不存在"), false, ColorRole::Text2);
    } else {
        renderHazard(*q.value());
        m_view->showData();
    }
}

void HazardDetailPage::renderHazard(const Hazard& h)
{
    QWidget* body = m_rectifyCard->parentWidget();
    // The old cards are hidden at once, so they never show beside the new ones. Their deletion
    // waits for the event loop, because this call may come from an event that one of their widgets
    // is still handling.
    if (m_cards) {
        m_cards->hide();
        m_cards->deleteLater();
    }
    m_cards = new QWidget(body);
    m_cards->setObjectName(QStringLiteral("hazardCards"));
    auto* col = new QVBoxLayout(m_cards);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    // 1. The facts.
    auto* facts = new Card(m_cards);
    facts->setObjectName(QStringLiteral("factsCard"));
    FactRows rows(facts);
    rows.add(QStringLiteral("隐患编号"), h.hazardNo)->setObjectName(QStringLiteral("hazardNo"));
    rows.add(QStringLiteral("状态"), h.statusLabel(), roleOf(hazardStatusColor(h.status)))->setObjectName(QStringLiteral("statusValue"));
    rows.add(QStringLiteral("严重程度"), h.severity, roleOf(hazardSeverityColor(h.severity)));
    // Missing values are not shown alike: the reporter and the report time stay blank, while the
    // responsible person, the deadline and the location get a word that says so.
    rows.add(QStringLiteral("上报人"), h.reporterName.value_or(QString()));
    rows.add(QStringLiteral("整改人"), hasText(h.responsibleName) ? *h.responsibleName : QStringLiteral("未指定"));
    rows.add(QStringLiteral("整改期限"), h.deadline.isEmpty() ? QStringLiteral("无") : h.deadline);
    rows.add(QStringLiteral("上报时间"), h.createdAt.isEmpty() ? QString() : TimeFmt::displayUtc(h.createdAt));
    col->addWidget(facts);

    // 2. The location.
    auto* place = new Card(m_cards);
    place->setObjectName(QStringLiteral("locationCard"));
    FactRows(place).add(QStringLiteral("隐患地点"), h.location.isEmpty() ? QStringLiteral("未指定") : h.location);
    col->addWidget(place);

    // 3. - 7.
    col->addWidget(textCard(QStringLiteral("隐患描述"), h.description, ColorRole::Text, QStringLiteral("descriptionCard"), m_cards));
    // From here on a card appears only if it has content, so a new hazard shows no empty photo,
    // rectification or rejection card. The description card above is there even when its text is
    // empty.
    const MediaServices services = mediaServicesOf(m_store.appContext());
    if (h.photosBefore && !h.photosBefore->isEmpty())
        col->addWidget(photoCard(QStringLiteral("整改前照片"), *h.photosBefore, QStringLiteral("photosBefore"), services, m_cards));
    if (h.photosAfter && !h.photosAfter->isEmpty())
        col->addWidget(photoCard(QStringLiteral("整改后照片"), *h.photosAfter, QStringLiteral("photosAfter"), services, m_cards));
    if (hasText(h.rectifyDesc))
        col->addWidget(textCard(QStringLiteral("整改说明"), *h.rectifyDesc, ColorRole::Text, QStringLiteral("rectifyDescCard"), m_cards));
    if (hasText(h.rejectReason))
        col->addWidget(textCard(QStringLiteral("驳回原因"), *h.rejectReason, ColorRole::Danger, QStringLiteral("rejectReasonCard"), m_cards));
    // Position 0 puts the new cards above the rectification card and the buttons, which stay in
    // the column between renders.
    m_column->insertWidget(0, m_cards);

    // 8. and 9.: what the signed-in user may do now.
    const Offer offer = offerFor(h, m_store.read(authProvider).state().user);
    // Hidden, not destroyed: text already typed is still there if a later render offers the card
    // again.
    m_rectifyCard->setVisible(offer.rectify);
    m_assignButton->setVisible(offer.assign);
    m_verifyButton->setVisible(offer.verify);
    m_rejectButton->setVisible(offer.reject);
    // The row goes as a whole when it has no button to show, otherwise its margin and the column's
    // spacing would leave a gap.
    m_actions->setVisible(offer.assign || offer.verify || offer.reject);
    // The cards are newer than the buttons below them, and Qt's tab order follows creation; this
    // restores the order on screen.
    orderTabByLayout(this);
}

void HazardDetailPage::onActionsChanged()
{
    HazardActionsNotifier& actions = m_store.read(hazardActionsProvider);
    // A copy, since clearMessages() changes the state that the message is read from.
    const HazardActionsState state = actions.state();
    if (state.successMsg) {
        showSnackBar(this, *state.successMsg);
        // Cleared as soon as it is shown, so the same message does not come up again. If the
        // clearing brings this method round once more, neither field is set and it does nothing.
        actions.clearMessages();
        m_store.invalidate(hazardDetailProvider(m_id));
    } else if (state.error) {
        // A failure does not reload the record: nothing is known to have changed, and the user's
        // input stays as it is.
        dangerSnack(this, *state.error);
        actions.clearMessages();
    }
}

// ---- the actions ----------------------------------------------------------------------------

QCoro::Task<void> HazardDetailPage::assign()
{
    // One wait at a time: a second call while the list loads would otherwise end in two dialogs.
    if (m_waitingForPersons)
        co_return;
    QPointer<HazardDetailPage> self(this);
    // The dialog needs the person list: a press while it loads says so and opens the dialog
    // once it is there; a failed read is tried again, not kept.
    const QueryState<QList<PersonChoice>>* users = &m_store.read(allUsersProvider);
    if (users->hasError() && !users->isFetching())
        m_store.invalidate(allUsersProvider);
    QList<PersonChoice> persons;
    std::optional<QString> failure;
    // Set together with the button's text and state, and undone together below, before the failure
    // is looked at, so that a failed load also leaves a usable button.
    m_waitingForPersons = true;
    m_assignButton->setEnabled(false);
    m_assignButton->setText(QStringLiteral("加载中..."));
    try {
        persons = co_await m_store.load(allUsersProvider);
    } catch (...) {
        // The text is only kept here. Showing it must wait until the page is known to exist and
        // the button is restored.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_waitingForPersons = false;
    m_assignButton->setText(QStringLiteral("指定整改人"));
    m_assignButton->setEnabled(true);
    // Disabled while the list loaded, the button passed the keys on: they come back to it, so
    // the dialog opens from it and the keys return to it when the dialog closes.
    if (m_assignButton->isVisible())
        m_assignButton->setFocus(Qt::OtherFocusReason);
    if (failure) {
        dangerSnack(this, prefixedFailure(QStringLiteral("加载失败: "), *failure));
        co_return;
    }
    // isHidden() tells of the button's own setVisible(false) in renderHazard(), not of a hidden
    // parent, so a page that is merely out of view does not end here.
    if (m_assignButton->isHidden())
        co_return; // the record moved on meanwhile: nothing to assign any more

    auto* dialog = new ModalDialog(QStringLiteral("指派整改人"));
    dialog->setObjectName(QStringLiteral("assignDialog"));
    auto* combo = new QComboBox(dialog);
    combo->setObjectName(QStringLiteral("assignPerson"));
    combo->setAccessibleName(QStringLiteral("选择整改人"));
    combo->setPlaceholderText(QStringLiteral("选择整改人"));
    fillHazardPersons(combo, persons, QString(), std::nullopt);
    dialog->body()->addWidget(combo);
    addUnseenLabel(combo, QStringLiteral("选择整改人"));
    auto* deadline = new HazardDeadlineField(QStringLiteral("整改期限"), QStringLiteral("选择整改期限"), dialog);
    deadline->setObjectName(QStringLiteral("assignDeadline"));
    dialog->body()->addWidget(deadline);
    dialog->addButton(QStringLiteral("取消"), QVariant(false));
    QPushButton* confirm = dialog->addButton(
        QStringLiteral("确定指派"),
        [dialog, combo, deadline] {
            // Only the person is required; the deadline is passed on unchecked. The test repeats
            // what the button's enabled state already says, so the dialog cannot finish without a
            // person by another way.
            const QVariant person = combo->currentData();
            if (person.isValid())
                dialog->finish(QVariantList{person, deadline->deadline()});
        },
        DialogButton::Filled);
    confirm->setObjectName(QStringLiteral("assignConfirm"));
    // No person is chosen at first, so the button starts disabled and follows the combo from then
    // on.
    confirm->setEnabled(false);
    connect(combo, &QComboBox::currentIndexChanged, confirm,
            [combo, confirm] { confirm->setEnabled(combo->currentData().isValid()); });

    const std::optional<QVariant> answer = co_await showOverlay(this, dialog);
    // The type tells the answers apart: confirming gives a list of person and deadline, cancelling
    // gives the bool false, and a dialog closed without an answer gives no value.
    if (!self || !answer || answer->typeId() != QMetaType::QVariantList)
        co_return;
    const QVariantList chosen = answer->toList();
    // Nothing is done with the page after this wait, so no further test is needed; the outcome is
    // shown by onActionsChanged().
    co_await m_store.read(hazardActionsProvider).assignHazard(m_id, chosen.value(0).toLongLong(), chosen.value(1).toString());
}

QCoro::Task<void> HazardDetailPage::submitRectification()
{
    return m_formSubmit->submit();
}

QCoro::Task<void> HazardDetailPage::send()
{
    const QString text = m_rectifyText->toPlainText().trimmed();
    // Only the text is required; the photos go along as they are, even if there are none. Blanks
    // alone count as no text.
    if (text.isEmpty()) {
        showSnackBar(this, QStringLiteral("请填写整改说明"));
        co_return;
    }
    co_await m_store.read(hazardActionsProvider).rectifyHazard(m_id, m_rectifyPhotos->photos(), text);
}

QCoro::Task<void> HazardDetailPage::verify()
{
    QPointer<HazardDetailPage> self(this);
    auto* dialog = new ModalDialog(QStringLiteral("确认验收"));
    dialog->setObjectName(QStringLiteral("verifyDialog"));
    dialog->addMessage(QStringLiteral("确认该隐患整改验收通过？"));
    dialog->addButton(QStringLiteral("取消"), QVariant(false));
    QPushButton* confirm = dialog->addButton(QStringLiteral("确认验收"), QVariant(true));
    confirm->setObjectName(QStringLiteral("verifyConfirm"));
    confirm->setProperty("fg", AppPalette::roleName(ColorRole::Success));
    // Makes the confirmation the dialog's default button, so it can be given from the keyboard.
    dialog->setDefaultButton(confirm);
    const std::optional<QVariant> answer = co_await showOverlay(this, dialog);
    // Goes on only for the confirm button's true; cancelling gives false, and closing the dialog
    // gives no value at all.
    if (!self || !answer || !answer->toBool())
        co_return;
    co_await m_store.read(hazardActionsProvider).verifyHazard(m_id);
}

QCoro::Task<void> HazardDetailPage::reject()
{
    QPointer<HazardDetailPage> self(this);
    auto* dialog = new ModalDialog(QStringLiteral("驳回整改"));
    dialog->setObjectName(QStringLiteral("rejectDialog"));
    QPlainTextEdit* reason =
        hazardTextArea(QStringLiteral("rejectReason"), QStringLiteral("驳回原因"), QStringLiteral("请填写驳回原因..."), 3, dialog);
    dialog->body()->addWidget(reason);
    dialog->addButton(QStringLiteral("取消"), QVariant(false));
    // An empty reason leaves the dialog open, without a word.
    QPushButton* confirm = dialog->addButton(
        QStringLiteral("确认驳回"),
        [dialog, reason] {
            // Trimmed before the test, so blanks do not pass as a reason, and the trimmed text is
            // what gets sent.
            const QString text = reason->toPlainText().trimmed();
            if (!text.isEmpty())
                dialog->finish(QVariant(text));
        },
        DialogButton::Danger);
    confirm->setObjectName(QStringLiteral("rejectConfirm"));
    // The reason is written for this: Ctrl+Enter in it sends the rejection.
    dialog->setDefaultButton(confirm);
    const std::optional<QVariant> answer = co_await showOverlay(this, dialog);
    // Tested by type and not by conversion: the cancel button answers the bool false, which
    // toString() would turn into the text "false" and send as the reason.
    if (!self || !answer || answer->typeId() != QMetaType::QString)
        co_return;
    co_await m_store.read(hazardActionsProvider).rejectRectify(m_id, answer->toString());
}

#include "moc_hazard_detail_page.cpp"
