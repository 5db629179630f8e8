#include "pages/external_repair/external_order_detail_page.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/failure_message.h"
#include "core/spawn.h"
#include "widgets/repair/order_detail_parts.h"
#include "widgets/repair/quote_card.h"
#include "providers/auth_provider.h"
#include "providers/external_repair_provider.h"
#include "services/repair_service.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/media_thumbnail.h"
#include "widgets/signature_pad.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/scroll_column.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kLogTag = QStringLiteral("[ExternalOrder]");

QString fixed2(double value) { return QString::number(value, 'f', 2); }

bool hasText(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// The action bar's strip: the surface colour under a border line.
class ActionStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppColors::surface());
        p.fillRect(QRect(0, 0, width(), 1), AppColors::border());
    }
};

} // namespace

namespace externalorder {

std::optional<QString> signingTitle(const User& user, const ExternalRepairOrder& order)
{
    if (user.isDispatcher() && order.isPendingDispatcherReview())
        return QStringLiteral("调度员审核签字");
    if (user.isDispatcher() && order.isPendingDispatcher())
        return std::nullopt;
    if (user.id == order.userId && order.isPendingApproval())
        return QStringLiteral("报修人审批签字");
    if ((user.isLeader() || user.isAdmin()) && order.isPendingApproval())
        return user.isOps() ? QStringLiteral("处室领导签字") : QStringLiteral("科级审批签字");
    if ((user.isDeptLeader() || user.isOps()) && order.isPendingDeptApproval())
        return QStringLiteral("处室领导签字");
    return std::nullopt;
}

QList<BarButton> barButtons(const User& user, const ExternalRepairOrder& order)
{
    const QString tick = QStringLiteral("check"), cross = QStringLiteral("close");
    const bool requester = user.id == order.userId;
    const bool sectionLevel = user.isLeader() || user.isAdmin();
    QList<BarButton> out;
    const auto approvePair = [&](const QString& approve, Step approveStep, Step rejectStep) {
        out << BarButton{approve, approveStep, Tone::Green, tick}
            << BarButton{QStringLiteral("驳回"), rejectStep, Tone::Danger, cross};
    };
    if (requester && order.isCompleted())
        out << BarButton{QStringLiteral("确认验收"), Step::AcceptWork, Tone::Green, QStringLiteral("check_circle")};
    if (requester && order.isPendingApproval())
        approvePair(QStringLiteral("通过报价"), Step::Approve, Step::Reject);
    if (user.isRepairShop() && order.isPendingAccept())
        out << BarButton{QStringLiteral("接单"), Step::AcceptOrder, Tone::Gold, {}};
    if (user.isRepairShop() && order.canQuote())
        out << BarButton{order.isRejected() ? QStringLiteral("重新报价") : QStringLiteral("报价"), Step::Quote,
                         Tone::Gold, {}};
    if (user.isRepairShop() && order.canUpdateProgress())
        out << BarButton{QStringLiteral("更新进度"), Step::Progress, Tone::Gold, {}}
            << BarButton{QStringLiteral("完工"), Step::Complete, Tone::Green, tick};
    if (user.isDispatcher() && order.isPendingDispatcher() && !hasText(order.rejectReason))
        approvePair(QStringLiteral("审批通过"), Step::DispatcherApprove, Step::DispatcherReject);
    if (user.isDispatcher() && order.isPendingDispatcherReview())
        approvePair(QStringLiteral("审核通过"), Step::DispatcherPassQuote, Step::DispatcherRejectQuote);
    if (sectionLevel && order.isPendingApproval())
        approvePair(QStringLiteral("审批通过"), Step::Approve, Step::Reject);
    if ((user.isDeptLeader() || user.isOps()) && order.isPendingDeptApproval())
        approvePair(QStringLiteral("审批通过"), Step::Approve, Step::Reject);
    if (sectionLevel && !order.isUrgent && order.status != QLatin1String(RepairStatus::Accepted)
        && order.status != QLatin1String(RepairStatus::Cancelled))
        out << BarButton{QStringLiteral("标记加急"), Step::MarkUrgent, Tone::DangerOutline,
                         QStringLiteral("priority_high")};
    return out;
}

} // namespace externalorder

ExternalOrderDetailPage::ExternalOrderDetailPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(ctx.store), m_orderId(ctx.intParam(QStringLiteral("orderId")))
{
    setObjectName(QStringLiteral("externalOrderDetailPage"));
    if (!m_store)
        throw std::logic_error("ExternalOrderDetailPage needs a store");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("外修详情"), m_ctx.router, this));

    auto* data = new QWidget;
    auto* dataColumn = new QVBoxLayout(data);
    dataColumn->setContentsMargins(0, 0, 0, 0);
    dataColumn->setSpacing(0);
    const ScrollColumn scroll = pageScrollColumn(QStringLiteral("detailScroll"), 10, QMargins(12, 12, 12, 12));
    m_body = scroll.column;
    dataColumn->addWidget(scroll.scroll, 1);
    m_actionBar = new ActionStrip(data);
    m_actionBar->setObjectName(QStringLiteral("actionBar"));
    m_actionRow = new QHBoxLayout(m_actionBar);
    m_actionRow->setContentsMargins(16, 12, 16, 12);
    m_actionRow->setSpacing(8);
    m_actionBar->hide();
    dataColumn->addWidget(m_actionBar);

    m_view = new AsyncView(data, this);
    m_view->setObjectName(QStringLiteral("detailView"));
    column->addWidget(m_view, 1);

    m_keep = new QWidget(this);
    m_keep->hide();

    const auto rerender = [this] { render(); };
    m_store->watch(externalOrderDetailProvider(m_orderId), this, rerender);
    m_store->watch(authProvider, this, rerender);
    render();
    spawn(this, loadSavedSignature());
}

ExternalOrderDetailPage::~ExternalOrderDetailPage() = default;

void ExternalOrderDetailPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

std::optional<User> ExternalOrderDetailPage::signedInUser() const
{
    const AuthState& auth = m_store->read(authProvider).state();
    if (!auth.isLoggedIn)
        return std::nullopt;
    return auth.user;
}

MediaServices ExternalOrderDetailPage::media() const
{
    try {
        return mediaServicesOf(m_store->appContext());
    } catch (const std::logic_error&) {
        // A store without the app's services: thumbnails load over their own connection.
        return {};
    }
}

void ExternalOrderDetailPage::render()
{
    const QueryState<ExternalOrderDetailResult>& query = m_store->read(externalOrderDetailProvider(m_orderId));
    if (query.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (query.hasError()) {
        m_shown.reset();
        m_view->showError(failureMessage(query.errorMessage()), false, ColorRole::Danger);
        return;
    }
    renderData(query.value());
    m_view->showData();
}

void ExternalOrderDetailPage::renderData(const ExternalOrderDetailResult& detail)
{
    const std::optional<User> user = signedInUser();
    Shown now{detail, user, m_savedSignature, m_signature};
    if (m_shown && *m_shown == now)
        return;
    m_shown = now;
    const ExternalRepairOrder& order = detail.order;

    if (m_pad && m_pad->parentWidget() != m_keep)
        m_pad->setParent(m_keep);
    clearColumn(m_body);
    const auto add = [this](QWidget* card) {
        m_body->addWidget(card);
        card->show();
    };
    add(buildInfoCard(order));
    add(buildFaultCard(order));
    const bool quoted = order.quoteAmount.value_or(0) > 0;
    if (quoted) {
        add(buildQuoteCard(order));
    } else if (hasText(order.rejectReason)) {
        // A request turned down before any quote still tells its requester why.
        auto* card = new Card;
        card->setObjectName(QStringLiteral("rejectReasonCard"));
        card->setAccessibleName(QStringLiteral("驳回原因"));
        card->body()->addWidget(buildRejectReasonBox(*order.rejectReason, card));
        add(card);
    }
    const QList<SignatureShown> signatures{{QStringLiteral("调度员审批"), order.dispatcherSignature},
                                           {QStringLiteral("科级审批"), order.leaderSignature},
                                           {QStringLiteral("处室审批"), order.deptSignature}};
    if (anySignature(signatures))
        add(buildSignaturesCard(signatures, 80, kLogTag));
    if (user) {
        if (const std::optional<QString> title = externalorder::signingTitle(*user, order))
            add(buildSigningCard(*title));
    }
    QList<TimelineEntry> timeline;
    for (const ExternalRepairProgress& entry : detail.progress)
        timeline << TimelineEntry{entry.actionLabel(), TimeFmt::displayUtc(entry.createdAt.value_or(QString())),
                                  entry.content.value_or(QString()), entry.userName, {}};
    add(buildProgressTimeline(timeline, media()));
    m_body->addStretch(1);

    clearColumn(m_actionRow);
    m_actionBar->setVisible(user.has_value());
    if (user)
        buildActionBar(order, *user);
    Q_EMIT rendered();
}

QWidget* ExternalOrderDetailPage::buildInfoCard(const ExternalRepairOrder& order)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("infoCard"));
    card->setAccessibleName(QStringLiteral("工单信息"));
    QVBoxLayout* body = card->body();

    auto* header = new QHBoxLayout;
    auto* number = detailLabel(QStringLiteral("单号：") + order.orderNo, 14, "text2", card);
    number->setObjectName(QStringLiteral("orderNo"));
    header->addWidget(number, 1);
    if (order.isUrgent) {
        auto* urgent = new Pill(QStringLiteral("加急维修"), ColorRole::Danger, Pill::Kind::Tinted, card);
        urgent->setObjectName(QStringLiteral("urgentTag"));
        urgent->setRadius(4);
        header->addWidget(urgent, 0, Qt::AlignVCenter);
    }
    body->addLayout(header);

    const auto row = [&](const char* icon, const QString& label, const QString& value, const char* name) {
        body->addWidget(detailInfoRow(QString::fromLatin1(icon), ColorRole::Gold, label, value, name, card));
    };
    row("directions_car", QStringLiteral("车辆"), order.vehicleName, "infoVehicle");
    row("business", QStringLiteral("部门"), order.deptName.value_or(QString()), "infoDept");
    row("person", QStringLiteral("报修人"), order.userName.value_or(QString()), "infoRequester");
    if (order.repairShopName)
        row("build", QStringLiteral("修理厂"), *order.repairShopName, "infoShop");
    row("access_time", QStringLiteral("报修时间"),
        order.createdAt ? TimeFmt::displayUtc(*order.createdAt) : QString(), "infoCreated");

    auto* status = new QHBoxLayout;
    auto* badge = new StatusBadge(repairStatusLabel(order.status), externalOrderStatusColor(order.status), card);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setAccessibleName(badge->label());
    status->addWidget(badge);
    status->addStretch(1);
    body->addLayout(status);
    return card;
}

QWidget* ExternalOrderDetailPage::buildFaultCard(const ExternalRepairOrder& order)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("faultCard"));
    card->setTitle(QStringLiteral("故障描述"));
    auto* description = detailLabel(order.faultDescription, 14, "text", card);
    description->setObjectName(QStringLiteral("faultDescription"));
    description->setWordWrap(true);
    card->body()->addWidget(description);
    if (!order.faultImages.isEmpty()) {
        QWidget* grid = buildPhotoGrid(order.faultImages, media(), card, 80);
        grid->setObjectName(QStringLiteral("faultPhotos"));
        card->body()->addWidget(grid);
    }
    return card;
}

QWidget* ExternalOrderDetailPage::buildQuoteCard(const ExternalRepairOrder& order)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("quoteCard"));
    card->setTitle(QStringLiteral("报价信息"));
    QVBoxLayout* body = card->body();

    auto* total = new QHBoxLayout;
    total->setSpacing(0);
    total->addWidget(detailLabel(QStringLiteral("报价金额："), 14, "text2", card));
    auto* amount = detailLabel(QStringLiteral("¥") + fixed2(order.quoteAmount.value_or(0)), 20, "gold", card, QFont::Bold);
    amount->setObjectName(QStringLiteral("quoteAmount"));
    total->addWidget(amount);
    total->addStretch(1);
    body->addLayout(total);

    const auto line = [&](const QString& text, const char* name) {
        auto* l = detailLabel(text, 13, "text", card);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        body->addWidget(l);
    };
    if (order.partsCost.value_or(0) > 0) {
        line(QStringLiteral("配件费用：¥") + fixed2(*order.partsCost), "partsCost");
        if (order.partsList) {
            if (const auto parts = parseQuoteParts(*order.partsList, kLogTag))
                body->addWidget(buildQuotePartLines(*parts, ColorRole::Gold, card));
        }
    }
    const double labour = order.laborCost.value_or(0) + order.hoursCost.value_or(0);
    if (labour > 0)
        line(QStringLiteral("人工工时费：¥") + fixed2(labour), "labourCost");
    if (order.estimatedDays)
        line(QStringLiteral("预估天数：%1 天").arg(*order.estimatedDays), "estimatedDays");
    if (hasText(order.quoteDetail))
        line(QStringLiteral("说明：") + *order.quoteDetail, "quoteDetail");
    if (hasText(order.rejectReason))
        body->addWidget(buildRejectReasonBox(*order.rejectReason, card));
    return card;
}

QWidget* ExternalOrderDetailPage::buildSigningCard(const QString& title)
{
    if (!m_pad) {
        m_pad = new SignaturePad(m_savedSignature.value_or(QString()), m_keep);
        m_pad->setAccessibleName(title);
        connect(m_pad, &SignaturePad::saved, this, [this](const QString& png) {
            m_signature = png;
            render();
        });
    } else {
        // The saved signature may come after the order: the same pad offers it, and what the
        // user has drawn meanwhile stays.
        m_pad->setLastSignature(m_savedSignature.value_or(QString()));
    }
    return ::buildSigningCard(title, m_pad, m_signature.has_value());
}

QCoro::Task<void> ExternalOrderDetailPage::loadSavedSignature()
{
    QPointer<ExternalOrderDetailPage> self(this);
    std::optional<QString> signature;
    try {
        RepairService service(m_store->appContext().http());
        signature = co_await service.getSavedSignature();
    } catch (...) {
        qDebug().noquote() << kLogTag + QStringLiteral(" 审批签名预加载失败: ") + errorText(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    m_savedSignature = signature;
    render();
}

#include "moc_external_order_detail_page.cpp"
