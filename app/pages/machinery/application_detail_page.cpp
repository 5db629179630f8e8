/*
 * Shows one machinery application as cards in a scrolling column and offers the signed-in user the
 * actions that person may take on it. The constructor sets up the frame and calls fetch, which
 * starts load; an answer goes to build, which lays out the cards and ends in renderOffers. That
 * last step also runs by itself when the login or the list of owed ratings changes, so only the
 * buttons are made again then. Each button starts a coroutine that waits for a dialog, calls the
 * server where needed and fetches again. Since the page may be deleted during a wait, each
 * coroutine tests a QPointer to it before touching members.
 */
#include "pages/machinery/application_detail_page.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "models/rating.h"
#include "models/user.h"
#include "pages/machinery/machinery_page_parts.h"
#include "providers/auth_provider.h"
#include "providers/machinery_provider.h"
#include "providers/rating_provider.h"
#include "services/machinery_service.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/machinery_early_end_confirm.h"
#include "widgets/rating_sheet.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/focus_keeper.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"


#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

// The constants are named after who rates, and the strings do not follow that: the applicant's
// type is dispatch_driver, the driver's dispatch_applicant. The same constant serves the test for
// an owed rating and the opening of the sheet, so both must change together.
const QString kRateAsApplicantType = QStringLiteral("dispatch_driver");
const QString kRateAsDriverType = QStringLiteral("dispatch_applicant");

// The palette role a colour stands for, so that the label follows palette changes.
QString detailRoleName(const PaletteColor& color)
{
    // Tries the roles in order and takes the first that matches. A colour bound to no role ends as
    // "text".
    for (int i = 0; i < kColorRoleCount; ++i)
        if (color.isRole(static_cast<ColorRole>(i)))
            return AppPalette::roleName(static_cast<ColorRole>(i));
    return QStringLiteral("text");
}

// A label column of fixed width in the secondary colour, then the value.
QLabel* addDetailRow(QVBoxLayout* col, const QString& label, const QString& value, QWidget* parent,
                     const PaletteColor& color = ColorRole::Text)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* l = roleLabel(label, 13, "text2", parent);
    // One width for every caption, so the values line up across rows and across cards.
    l->setFixedWidth(84);
    row->addWidget(l, 0, Qt::AlignTop);
    auto* v = roleLabel(value, 13, "text", parent);
    v->setProperty("fg", detailRoleName(color));
    v->setObjectName(QStringLiteral("detailValue"));
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The value is a label of its own, so its accessible name repeats the caption; otherwise it
    // would be announced without saying what it is.
    v->setAccessibleName(label + QLatin1Char(' ') + value);
    row->addWidget(v, 1);
    col->addLayout(row);
    return v;
}

// Returns a card that already holds its heading. The caller appends rows to body() and must add
// the card to the page's column itself.
Card* detailSection(const QString& title, QWidget* parent)
{
    auto* card = new Card(Card::Style{.padding = 14}, parent);
    card->setObjectName(QStringLiteral("detailSection"));
    card->setAccessibleName(title);
    card->body()->setSpacing(8);
    auto* heading = roleLabel(title, 15, "gold", card, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("detailSectionTitle"));
    card->body()->addWidget(heading);
    return card;
}

// Only an absent value becomes a dash; a string that is present but empty stays empty.
QString orDash(const std::optional<QString>& value) { return value ? *value : QStringLiteral("-"); }

// The font is set here, before the caller gets the button, because renderOffers measures the text
// with b->font() to fix the width.
FilledActionButton* detailButton(const QString& text, const QString& icon, PaletteColor fill, int height,
                                 const QString& objectName, QWidget* parent)
{
    auto* b = new FilledActionButton(text, fill, height, parent);
    b->setObjectName(objectName);
    b->setLeadingIcon(icon);
    b->setFont(appFont(14, QFont::DemiBold));
    b->setAccessibleName(text);
    return b;
}

} // namespace

// Decides from its arguments alone, without touching the page. Without a user the default Offers
// comes back. For a completed application the applicant gets the rating button only if a
// dispatch_driver rating for this very id is still owed; the driver likewise with
// dispatch_applicant. Somebody who is both applicant and driver can get both.
ApplicationDetailPage::Offers ApplicationDetailPage::offersFor(const User* user, const MachineryApplication& a,
                                                               const QList<RatingTask>& owed)
{
    Offers o;
    if (!user)
        return o;
    const bool applicant = user->id == a.applicantId;
    // The id is optional: it is tested before it is dereferenced, and without an assigned driver
    // nobody counts as the driver.
    const bool driver = a.assignedDriverId && user->id == *a.assignedDriverId;
    o.revoke = a.status == u"assigned" && user->canManageMachinery();
    o.earlyEnd = a.isActive() && (applicant || driver || user->canEndAnyMachineryUse());
    o.rateAsApplicant = a.isCompleted() && applicant && ratingOwedFor(owed, kRateAsApplicantType, a.id);
    o.rateAsDriver = a.isCompleted() && driver && ratingOwedFor(owed, kRateAsDriverType, a.id);
    return o;
}

ApplicationDetailPage::ApplicationDetailPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("applicationDetailPage"));
    m_appId = m_ctx.intParam(QStringLiteral("appId"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("申请详情"), m_ctx.router, this);
    column->addWidget(m_bar);
    const MachineryScrollColumn area = machineryScrollColumn(QStringLiteral("detailScroll"), 12);
    m_column = area.column;
    m_view = new AsyncView(area.scroll, this);
    m_view->setObjectName(QStringLiteral("detailBody"));
    column->addWidget(m_view, 1);

    // Both watches may fire before the first answer has arrived; renderOffers returns early until
    // build has made its containers. Neither asks the server for the application again.
    m_ctx.store->watch(authProvider, this, [this] { renderOffers(); });
    m_ctx.store->watch(myRatingTodosProvider, this, [this] { renderOffers(); });
    fetch();
}

void ApplicationDetailPage::fetch()
{
    // A newer fetch replaces the one running: only its answer is shown.
    m_view->showLoading();
    // The counter is raised before the call, so each load carries its own number. If load 4 is
    // waiting and a fetch starts load 5, the answer to 4 finds 4 != 5 and is dropped.
    spawn(this, load(++m_generation));
}

// Errors are kept as text and handled after the try block, so that success and failure pass the
// same test for a deleted page or an outdated request.
QCoro::Task<void> ApplicationDetailPage::load(quint64 generation)
{
    QPointer<ApplicationDetailPage> self(this);
    MachineryService service = m_ctx.store->read(machineryServiceProvider);
    std::optional<MachineryApplication> answer;
    std::optional<QString> failure;
    try {
        answer = co_await service.getDetail(m_appId);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The pointer is tested first, since m_generation is itself a member of the page.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        // With no application renderOffers does nothing, so a login or rating change behind the
        // error view leaves the old widgets alone.
        m_application.reset();
        m_view->showError(*failure, false);
        co_return;
    }
    // Stored before build runs, because renderOffers, at the end of build, reads m_application and
    // not the argument.
    m_application = std::move(answer);
    build(*m_application);
    m_view->showData();
}

// Lays out the whole column anew for each answer. The button pointers are reset along with it, as
// the buttons they named belonged to the cleared column.
void ApplicationDetailPage::build(const MachineryApplication& a)
{
    clearMachineryLayout(m_column);
    m_revoke = m_earlyEnd = m_rateAsApplicant = m_rateAsDriver = nullptr;
    QWidget* host = m_column->parentWidget();
    const PaletteColor statusColor = machineryStatusColor(a.status);
    const QString number = QStringLiteral("订单号：") + a.applicationNo;

    auto* header = new Card(Card::Style{.padding = 16}, host);
    header->setObjectName(QStringLiteral("detailHeader"));
    header->setAccessibleName(a.statusLabel() + QLatin1Char(' ') + number);
    header->body()->setSpacing(10);
    auto* pill = new Pill(a.statusLabel(), statusColor, Pill::Kind::Tinted, header);
    pill->setObjectName(QStringLiteral("detailStatus"));
    pill->setFontPixelSize(14);
    QFont bold = pill->font();
    bold.setBold(true);
    pill->setFont(bold);
    header->body()->addWidget(pill, 0, Qt::AlignLeft);
    auto* numberLabel = roleLabel(number, 13, "text2", header);
    numberLabel->setObjectName(QStringLiteral("detailNumber"));
    header->body()->addWidget(numberLabel);
    // Left empty here and filled by renderOffers. A container of its own lets the buttons be
    // replaced without rebuilding the header card.
    m_headerActions = new QWidget(header);
    auto* actions = new QVBoxLayout(m_headerActions);
    actions->setContentsMargins(0, 2, 0, 0);
    actions->setSpacing(8);
    header->body()->addWidget(m_headerActions);
    m_column->addWidget(header);

    Card* info = detailSection(QStringLiteral("申请信息"), host);
    QVBoxLayout* col = info->body();
    addDetailRow(col, QStringLiteral("申请编号"), number, info);
    addDetailRow(col, QStringLiteral("申请部门"), a.applicantDept, info);
    // Rows guarded by an if disappear when there is nothing to show, while those using orDash stay
    // and show a dash.
    if (!a.costCenter.isEmpty())
        addDetailRow(col, QStringLiteral("成本中心"), a.costCenter, info);
    addDetailRow(col, QStringLiteral("费供"), a.feeProviderLabel(), info);
    addDetailRow(col, QStringLiteral("申请人"), a.applicantName, info);
    addDetailRow(col, QStringLiteral("联系电话"), a.applicantPhone, info);
    addDetailRow(col, QStringLiteral("申请类型"), a.typeLabel(), info);
    addDetailRow(col, QStringLiteral("紧急程度"), a.urgencyLabel(), info);
    addDetailRow(col, QStringLiteral("状态"), a.statusLabel(), info, statusColor);
    m_column->addWidget(info);

    Card* need = detailSection(QStringLiteral("用车需求"), host);
    col = need->body();
    addDetailRow(col, QStringLiteral("车辆类型"), a.vehicleType, need);
    addDetailRow(col, QStringLiteral("预用车时间"), a.scheduledStart + QStringLiteral(" ~ ") + a.scheduledEnd, need);
    addDetailRow(col, QStringLiteral("作业地点"), a.workLocation, need);
    addDetailRow(col, QStringLiteral("现场监护人"), orDash(a.siteSupervisor), need);
    addDetailRow(col, QStringLiteral("作业海拔"), orDash(a.workAltitude), need);
    addDetailRow(col, QStringLiteral("作业用途"), a.workPurpose, need);
    QLabel* hazard =
        addDetailRow(col, QStringLiteral("危险作业"), a.isHazardous ? QStringLiteral("是 ⚠️") : QStringLiteral("否"), need);
    // The CJK fonts carry a plain warning sign of their own: the colour emoji font goes first.
    QFont hazardFont = hazard->font();
    hazardFont.setFamilies(QStringList{QStringLiteral("Noto Color Emoji")} + appFontFamilies());
    hazard->setFont(hazardFont);
    if (a.briefingMethod && !a.briefingMethod->isEmpty())
        addDetailRow(col, QStringLiteral("交底方式"), *a.briefingMethod, need);
    // Needs both the party_b code and a non-empty name; a name left on an application with another
    // provider is not shown.
    if (a.feeProvider == u"party_b" && a.feeProviderName && !a.feeProviderName->isEmpty())
        addDetailRow(col, QStringLiteral("乙供单位"), *a.feeProviderName, need);
    m_column->addWidget(need);

    // Depends on the vehicle id, not on the status, so the card stays on a completed application
    // that had a vehicle. A missing hourly rate prints as zero, not as a dash.
    if (a.assignedVehicleId) {
        Card* dispatch = detailSection(QStringLiteral("派车信息"), host);
        col = dispatch->body();
        addDetailRow(col, QStringLiteral("指派车辆"), a.vehicleDisplay(), dispatch);
        addDetailRow(col, QStringLiteral("指派驾驶员"), orDash(a.driverName), dispatch, ColorRole::Gold);
        addDetailRow(col, QStringLiteral("驾驶员电话"), orDash(a.driverPhone), dispatch);
        addDetailRow(col, QStringLiteral("调度员"), orDash(a.dispatcherName), dispatch);
        addDetailRow(col, QStringLiteral("小时单价"),
                     QStringLiteral("¥%1/小时").arg(Money::plain(a.hourlyRate.value_or(0.0))), dispatch);
        m_column->addWidget(dispatch);
    }

    // Hours and cost that are absent print as zero here, while the two end times fall back to a
    // dash.
    if (a.isCompleted()) {
        Card* settlement = detailSection(QStringLiteral("结算信息"), host);
        col = settlement->body();
        addDetailRow(col, QStringLiteral("实际结束时间"), orDash(a.actualEndTime), settlement);
        addDetailRow(col, QStringLiteral("结算结束时间"), orDash(a.settlementEndTime), settlement);
        addDetailRow(col, QStringLiteral("工作工时"), Money::plain(a.workingHours.value_or(0.0)) + QStringLiteral(" h"),
                     settlement);
        addDetailRow(col, QStringLiteral("总费用"), QStringLiteral("¥") + Money::plain(a.totalCost.value_or(0.0)),
                     settlement, ColorRole::Danger);
        m_column->addWidget(settlement);
    }

    m_ratingBlock = new QWidget(host);
    m_ratingBlock->setObjectName(QStringLiteral("ratingBlock"));
    auto* ratings = new QVBoxLayout(m_ratingBlock);
    // As wide as the cards' boxes above, without their shadows.
    const QMargins shadow = AppStyles::card().shadowExtent();
    ratings->setContentsMargins(shadow.left(), 0, shadow.right(), 0);
    ratings->setSpacing(10);
    m_column->addWidget(m_ratingBlock);
    // Takes up the spare height, so that a short page keeps its cards at the top.
    m_column->addStretch(1);
    // Has to come last: it fills both m_headerActions and m_ratingBlock, which must exist by now.
    renderOffers();
}

// Works out the offers afresh and replaces all the buttons, whichever of its callers ran it. It
// changes no card content, so it can run at any time once build is done.
void ApplicationDetailPage::renderOffers()
{
    if (!m_application || !m_headerActions || !m_ratingBlock)
        return;
    const MachineryApplication& a = *m_application;
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    // Needs the login flag and a user record together; with either missing, the page offers no
    // action.
    const User* user = auth.isLoggedIn && auth.user ? &*auth.user : nullptr;
    const auto& todos = m_ctx.store->read(myRatingTodosProvider);
    // Loading or failed: nothing owed as far as the page knows.
    const QList<RatingTask> owed = todos.hasValue() && !todos.hasError() ? todos.value() : QList<RatingTask>();
    const Offers offers = offersFor(user, a, owed);

    clearMachineryLayout(m_headerActions->layout());
    clearMachineryLayout(m_ratingBlock->layout());
    m_revoke = m_earlyEnd = m_rateAsApplicant = m_rateAsDriver = nullptr;
    auto headerButton = [this](const QString& text, const QString& icon, ColorRole fill, const char* name) {
        FilledActionButton* b = detailButton(text, icon, fill, 36, QString::fromLatin1(name), m_headerActions);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The button is fixed to its text plus 58 pixels: a text 56 pixels wide gives 56 + 18 + 8
        // + 32 = 114. A longer text widens it by itself.
        b->setFixedWidth(QFontMetrics(b->font()).horizontalAdvance(text) + 18 + 8 + 32);
        static_cast<QVBoxLayout*>(m_headerActions->layout())->addWidget(b, 0, Qt::AlignRight);
        // Shown explicitly because this also runs while the page is on screen, when a new child is
        // not shown along with its parent.
        b->show();
        return b;
    };
    if (offers.revoke) {
        m_revoke = headerButton(QStringLiteral("撤销指派"), QStringLiteral("undo"), ColorRole::Warning, "revokeButton");
        // The lambda keeps its own copy of the application, and the coroutine belongs to the page,
        // so it outlives this button if a redraw replaces it while the dialog is open.
        connect(m_revoke, &QPushButton::clicked, this, [this, a] { spawn(this, revokeAssign(a)); });
    }
    if (offers.earlyEnd) {
        m_earlyEnd = headerButton(QStringLiteral("提前结束"), QStringLiteral("stop"), ColorRole::Danger, "earlyEndButton");
        connect(m_earlyEnd, &QPushButton::clicked, this, [this, a] { spawn(this, earlyEnd(a)); });
    }
    // Hidden when empty, so the header card keeps no gap below the number.
    m_headerActions->setVisible(m_revoke || m_earlyEnd);

    auto* ratings = static_cast<QVBoxLayout*>(m_ratingBlock->layout());
    if (offers.rateAsApplicant) {
        FilledActionButton* b = detailButton(QStringLiteral("评价本次派车"), QStringLiteral("star_outline"),
                                             ColorRole::Gold, 44, QStringLiteral("rateAsApplicantButton"), m_ratingBlock);
        b->setTextColor(ColorRole::Bg);
        // Passes only the type; rate takes the application's id from m_appId.
        connect(b, &QPushButton::clicked, this, [this] { spawn(this, rate(kRateAsApplicantType)); });
        ratings->addWidget(b);
        b->show();
        m_rateAsApplicant = b;
    }
    if (offers.rateAsDriver) {
        FilledActionButton* b = detailButton(QStringLiteral("评价本次用车组织"), QStringLiteral("star_outline"),
                                             ColorRole::Surface2, 44, QStringLiteral("rateAsDriverButton"), m_ratingBlock);
        b->setTextColor(ColorRole::Gold);
        b->setBorderColor(ColorRole::Gold);
        connect(b, &QPushButton::clicked, this, [this] { spawn(this, rate(kRateAsDriverType)); });
        ratings->addWidget(b);
        b->show();
        m_rateAsDriver = b;
    }
    // Without a rating button the block takes no room.
    m_ratingBlock->setVisible(m_rateAsApplicant || m_rateAsDriver);
}

// Takes the application by value: a coroutine keeps such parameters until it ends, while
// m_application may be replaced or reset during the waits. The dialog therefore names the same
// order that is then revoked.
QCoro::Task<void> ApplicationDetailPage::revokeAssign(MachineryApplication a)
{
    QPointer<ApplicationDetailPage> self(this);
    auto* dialog = new ConfirmDialog(QStringLiteral("确认撤销指派"), {}, QStringLiteral("确认撤销"),
                                     QStringLiteral("取消"), false);
    dialog->setObjectName(QStringLiteral("revokeDialog"));
    dialog->addMessage(QStringLiteral("确认撤销 \"%1\" 的指派吗？").arg(a.applicationNo));
    dialog->addMessage(QStringLiteral("撤销后按撤销时间结算并结束本次用车，订单不再回到待指派。"));
    QPushButton* confirm = dialog->confirmButton();
    // An invalid QVariant removes a dynamic property, so the button's preset variant and text role
    // are gone before the fill is set.
    confirm->setProperty("variant", QVariant());
    confirm->setProperty("fg", QVariant());
    confirm->setProperty("fill", QStringLiteral("warning")); // white on the warning colour
    const std::optional<QVariant> answer = co_await showOverlay(this, dialog);
    // An overlay closed without a choice gives no value, which counts as a refusal, just like
    // false.
    if (!self || !answer || !answer->toBool())
        co_return;
    MachineryActions& actions = m_ctx.store->read(machineryActionsProvider);
    std::optional<QString> message;
    std::optional<QString> failure;
    try {
        message = co_await actions.revokeAssign(a.id);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        showSnackBar(this, *failure);
        co_return;
    }
    // The message is set whenever no failure was caught, since the call either returned it or
    // threw. The fetch then brings the new status and, with it, other buttons.
    showSnackBar(this, *message);
    fetch();
}

// Same course as revokeAssign, but with a shared confirmation that yields a plain bool and a fixed
// success text. After a failure the page stays as it was, without a new fetch, and the button can
// be pressed again.
QCoro::Task<void> ApplicationDetailPage::earlyEnd(MachineryApplication a)
{
    QPointer<ApplicationDetailPage> self(this);
    const bool confirmed = co_await confirmEarlyEnd(this, a.applicationNo, a.scheduledStart, a.vehicleDisplay());
    if (!self || !confirmed)
        co_return;
    MachineryActions& actions = m_ctx.store->read(machineryActionsProvider);
    std::optional<QString> failure;
    try {
        co_await actions.earlyEnd(a.id);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        showSnackBar(this, *failure);
        co_return;
    }
    showSnackBar(this, QStringLiteral("用车已结束"));
    fetch();
}

QCoro::Task<void> ApplicationDetailPage::rate(QString bizType)
{
    QPointer<ApplicationDetailPage> self(this);
    // The sheet also closes when the program ends, after the store has gone.
    QPointer<Store> store = m_ctx.store;
    try {
        co_await showRatingSheet(this, store.data(), m_appId, bizType);
    } catch (...) {
        // A failure here is only logged, and the steps below still run.
        qWarning().noquote() << "[Machinery] 打开评价失败: " + errorText(std::current_exception());
    }
    // Rated or not: the owed ratings are asked again, also when the page has gone.
    if (store)
        store->invalidate(myRatingTodosProvider);
    // The application and the owed ratings come back independently. Either arrival redraws the
    // buttons from what both hold at that moment, so their order does not matter.
    if (self)
        fetch();
}

void ApplicationDetailPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The colour is looked up at each paint, so a repaint after a palette change uses the new
    // background.
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_application_detail_page.cpp"
