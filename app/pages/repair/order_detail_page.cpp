#include "pages/repair/order_detail_page.h"

#include "config/app_theme.h"
#include "config/color_constants.h"
#include "core/app_context.h"
#include "core/spawn.h"
#include "pages/repair/quote_card.h"
#include "providers/auth_provider.h"
#include "providers/repair_provider.h"
#include "providers/repair_rating_entry.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/media_thumbnail.h"
#include "widgets/rating_sheet.h"
#include "widgets/signature_pad.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/pill.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orderdetail {

bool needsApprovalSignature(const User& user, const RepairOrder& order)
{
    if (user.isDispatcher())
        return order.isPendingDispatcherReview();
    if ((user.isLeader() || user.isAdmin()) && order.isPendingApproval())
        return true;
    return (user.isDeptLeader() || user.isOps()) && order.isPendingDeptApproval();
}

QString approvalTitle(const User& user, const RepairOrder& order)
{
    if (user.isDispatcher() && order.isPendingDispatcherReview())
        return QStringLiteral("调度员审核签字");
    if (user.isDeptLeader() || user.isOps())
        return QStringLiteral("处室领导签字");
    return QStringLiteral("科级审批签字");
}

QImage decodeSignature(const QString& base64)
{
    const auto bytes = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty()) {
        qWarning().noquote() << "[RepairOrder] 签名解码失败: 不是有效的 base64";
        return {};
    }
    QImage image = QImage::fromData(bytes.decoded);
    if (image.isNull())
        qWarning().noquote() << "[RepairOrder] 签名解码失败: 不是图片";
    return image;
}

} // namespace orderdetail

namespace {

QLabel* detailText(const QString& value, int px, const char* role, QWidget* parent, int weight = QFont::Normal)
{
    auto* l = new QLabel(value, parent);
    l->setFont(appFont(px, weight));
    l->setProperty("fg", role);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// A signature on white, scaled to fit and centred.
class SignatureImage : public QWidget {
public:
    SignatureImage(QImage image, QWidget* parent) : QWidget(parent), m_image(std::move(image))
    {
        setObjectName(QStringLiteral("signatureImage"));
        setFixedHeight(110);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        if (m_image.isNull())
            return;
        const QRect box = rect().adjusted(4, 4, -4, -4);
        QSize size = m_image.size().scaled(box.size(), Qt::KeepAspectRatio);
        const QRect target(box.center() - QPoint(size.width() / 2, size.height() / 2), size);
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

// The dot of a timeline entry and, unless it is the last, the line down to the next dot.
class TimelineRail : public QWidget {
public:
    TimelineRail(PaletteColor dot, bool line, QWidget* parent) : QWidget(parent), m_dot(dot), m_line(line)
    {
        setObjectName(QStringLiteral("timelineRail"));
        setFixedWidth(16);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setProperty("hasLine", line);
    }
    QColor dotColor() const { return m_dot.resolve(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal cx = width() / 2.0;
        const qreal top = 5, d = 10;
        if (m_line) {
            p.setPen(QPen(AppColors::border(), 2));
            p.drawLine(QPointF(cx, top + d + 2), QPointF(cx, height()));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(m_dot.resolve());
        p.drawEllipse(QRectF(cx - d / 2, top, d, d));
    }

private:
    PaletteColor m_dot;
    bool m_line;
};

QWidget* infoRow(const QString& icon, const QString& label, const QString& value, const char* name, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new IconView(icon, 16, ColorRole::Text2, row), 0, Qt::AlignTop);
    layout->addWidget(detailText(label + QStringLiteral("："), 14, "text2", row), 0, Qt::AlignTop);
    auto* v = detailText(value, 14, "text", row);
    v->setObjectName(QString::fromLatin1(name));
    v->setWordWrap(true);
    layout->addWidget(v, 1);
    return row;
}

} // namespace

OrderDetailPage::OrderDetailPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(ctx.store), m_orderId(ctx.intParam(QStringLiteral("orderId")))
{
    setObjectName(QStringLiteral("orderDetailPage"));
    if (!m_store)
        throw std::logic_error("OrderDetailPage needs a store");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new AppBar(QStringLiteral("工单详情"), m_ctx.router, this);
    column->addWidget(bar);

    auto* data = new QWidget;
    auto* dataColumn = new QVBoxLayout(data);
    dataColumn->setContentsMargins(0, 0, 0, 0);
    dataColumn->setSpacing(0);
    m_scroll = new QScrollArea(data);
    m_scroll->setObjectName(QStringLiteral("detailScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(12, 12, 12, 12);
    m_body->setSpacing(8);
    m_scroll->setWidget(content);
    dataColumn->addWidget(m_scroll, 1);
    m_actionBar = new QWidget(data);
    m_actionBar->setObjectName(QStringLiteral("actionBar"));
    m_actionBar->setProperty("bg", QStringLiteral("surface"));
    m_actionBar->setAttribute(Qt::WA_StyledBackground);
    m_actionRow = new QHBoxLayout(m_actionBar);
    m_actionRow->setContentsMargins(16, 12, 16, 12);
    m_actionRow->setSpacing(12);
    m_actionBar->hide();
    dataColumn->addWidget(m_actionBar);

    m_view = new AsyncView(data, this);
    m_view->setObjectName(QStringLiteral("detailView"));
    connect(m_view, &AsyncView::retryRequested, this, [this] { m_store->invalidate(orderDetailProvider(m_orderId)); });
    column->addWidget(m_view, 1);

    m_keep = new QWidget(this);
    m_keep->hide();
    m_inquiryPrice = new QLineEdit(m_keep);
    m_inquiryPrice->setObjectName(QStringLiteral("inquiryPriceInput"));
    m_inquiryPrice->setPlaceholderText(QStringLiteral("市场询价后的参考价格"));
    m_inquiryPrice->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_inquiryPrice->setAccessibleName(QStringLiteral("问询市场价格 (元)"));
    m_inquiryNotes = new QPlainTextEdit(m_keep);
    m_inquiryNotes->setObjectName(QStringLiteral("inquiryNotesInput"));
    m_inquiryNotes->setPlaceholderText(QStringLiteral("询价情况说明"));
    m_inquiryNotes->setAccessibleName(QStringLiteral("问询备注"));
    m_inquiryNotes->setTabChangesFocus(true);
    m_inquiryNotes->setFixedHeight(appFont(14).pixelSize() * 2 * 3 / 2 + 22);

    const auto rerender = [this] { render(); };
    m_store->watch(orderDetailProvider(m_orderId), this, rerender);
    m_store->watch(authProvider, this, rerender);
    m_store->watch(repairRatingEntryProvider, this, rerender);
    // Every opening shows the order as it is now; a cached copy stays until the answer
    // arrives. A first load already fetches afresh.
    if (!m_store->read(orderDetailProvider(m_orderId)).isLoading())
        m_store->invalidate(orderDetailProvider(m_orderId));
    render();
    spawn(this, loadApprovalSig());
}

OrderDetailPage::~OrderDetailPage() = default;

void OrderDetailPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

std::optional<User> OrderDetailPage::signedInUser() const
{
    const AuthState& auth = m_store->read(authProvider).state();
    if (!auth.isLoggedIn)
        return std::nullopt;
    return auth.user;
}

MediaServices OrderDetailPage::media() const
{
    MediaServices services;
    try {
        AppContext& app = m_store->appContext();
        services.network = app.http().sharedConnection().manager();
        services.photoSaver = app.photoSaver().get();
    } catch (const std::logic_error&) {
        // A store without the app's services: thumbnails load over their own connection.
    }
    return services;
}

bool OrderDetailPage::ratingOwed(const std::optional<User>& user)
{
    if (!user || !user->isDriver())
        return false;
    const std::optional<RepairRatingEntry>& entry = m_store->read(repairRatingEntryProvider);
    if (!entry || !entry->watchOwed)
        return false;
    const QList<OwedRating> owed = entry->watchOwed(*m_store, this, [this] { render(); });
    return std::any_of(owed.begin(), owed.end(), [this](const OwedRating& r) {
        return r.bizType == u"repair" && r.bizId == m_orderId;
    });
}

void OrderDetailPage::render()
{
    const QueryState<OrderDetailResult>& query = m_store->read(orderDetailProvider(m_orderId));
    if (query.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (query.hasError()) {
        m_shown.reset();
        m_view->showError(AsyncView::prefixed(QStringLiteral("加载失败: "), query.errorMessage()));
        return;
    }
    renderData(query.value());
    m_view->showData();
}

void OrderDetailPage::keepPersistentWidgets()
{
    for (QWidget* w : {static_cast<QWidget*>(m_inquiryPrice), static_cast<QWidget*>(m_inquiryNotes),
                       static_cast<QWidget*>(m_pad)}) {
        if (w && w->parentWidget() != m_keep)
            w->setParent(m_keep);
    }
}

void OrderDetailPage::renderData(const OrderDetailResult& detail)
{
    const std::optional<User> user = signedInUser();
    Shown now{detail, user, m_savedSignature, m_approvalSignature, ratingOwed(user)};
    if (m_shown && *m_shown == now)
        return;
    m_shown = now;
    const RepairOrder& order = detail.order;

    // The inputs and the pad move into the new cards; whoever was typing keeps the focus.
    QWidget* focused = QApplication::focusWidget();
    const bool refocus = focused && (focused == m_inquiryPrice || focused == m_inquiryNotes);
    keepPersistentWidgets();
    while (QLayoutItem* item = m_body->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }

    // Shown now rather than on the layout's next turn, so the focus can return at once.
    const auto add = [this](QWidget* card) {
        m_body->addWidget(card);
        card->show();
    };
    add(buildInfoCard(order));
    add(buildFaultCard(order));
    if (order.quoteAmount)
        add(buildQuoteCard(order, user, {m_inquiryPrice, m_inquiryNotes}, media(), nullptr));
    const auto filled = [](const std::optional<QString>& s) { return s && !s->isEmpty(); };
    if (filled(order.dispatcherSignature) || filled(order.leaderSignature) || filled(order.deptSignature))
        add(buildSignatureCard(order));
    if (user && orderdetail::needsApprovalSignature(*user, order))
        add(buildApprovalSignatureCard(orderdetail::approvalTitle(*user, order)));
    add(buildProgressTimeline(detail.progress));
    if (now.ratingOwed)
        add(buildRepairRatingEntry());
    m_body->addStretch(1);

    while (QLayoutItem* item = m_actionRow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_actionBar->setVisible(user.has_value());
    if (user)
        buildActionBar(order, *user);

    if (refocus && focused->isVisibleTo(this))
        focused->setFocus(Qt::OtherFocusReason);
    Q_EMIT rendered();
}

QWidget* OrderDetailPage::buildInfoCard(const RepairOrder& order)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("infoCard"));
    card->setAccessibleName(QStringLiteral("工单信息"));
    QVBoxLayout* body = card->body();

    auto* header = new QHBoxLayout;
    auto* number = detailText(QStringLiteral("工单号：") + order.orderNo, 16, "text", card, QFont::DemiBold);
    number->setObjectName(QStringLiteral("orderNo"));
    header->addWidget(number, 1);
    if (order.isUrgent) {
        auto* urgent = new Pill(QStringLiteral("加急维修"), ColorRole::Danger, Pill::Kind::Tinted, card);
        urgent->setObjectName(QStringLiteral("urgentTag"));
        urgent->setRadius(4);
        header->addWidget(urgent, 0, Qt::AlignVCenter);
    }
    body->addLayout(header);

    const auto pair = [](const std::optional<QString>& a, const std::optional<QString>& b) {
        return a.value_or(QString()) + QStringLiteral("  ") + b.value_or(QString());
    };
    body->addWidget(infoRow(QStringLiteral("directions_car"), QStringLiteral("车辆"),
                            pair(order.plateNumber, order.vehicleType), "infoVehicle", card));
    body->addWidget(infoRow(QStringLiteral("person"), QStringLiteral("驾驶员"),
                            pair(order.driverName, order.driverPhone), "infoDriver", card));
    if (order.repairShopName)
        body->addWidget(infoRow(QStringLiteral("build"), QStringLiteral("修理厂"), *order.repairShopName, "infoShop", card));
    if (order.deptName)
        body->addWidget(infoRow(QStringLiteral("business"), QStringLiteral("所属部门"), *order.deptName, "infoDept", card));
    if (order.createdAt)
        body->addWidget(infoRow(QStringLiteral("access_time"), QStringLiteral("报修时间"),
                                TimeFmt::display(*order.createdAt), "infoCreated", card));

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(new IconView(QStringLiteral("flag"), 16, ColorRole::Text2, card));
    status->addWidget(detailText(QStringLiteral("状态："), 14, "text2", card));
    auto* badge = new StatusBadge(repairStatusLabel(order.status), repairStatusHexColor(order.status), card);
    badge->setObjectName(QStringLiteral("statusBadge"));
    status->addWidget(badge);
    status->addStretch(1);
    body->addLayout(status);
    return card;
}

QWidget* OrderDetailPage::buildFaultCard(const RepairOrder& order)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("faultCard"));
    card->setTitle(QStringLiteral("故障描述"));
    auto* description = detailText(order.faultDescription, 14, "text", card);
    description->setObjectName(QStringLiteral("faultDescription"));
    description->setWordWrap(true);
    card->body()->addWidget(description);
    if (!order.faultImages.isEmpty()) {
        QWidget* grid = buildPhotoGrid(order.faultImages, media(), card);
        grid->setObjectName(QStringLiteral("faultPhotos"));
        card->body()->addWidget(grid);
    }
    return card;
}

QWidget* OrderDetailPage::buildSignatureCard(const RepairOrder& order)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("signatureCard"));
    card->setTitle(QStringLiteral("审批签字"));
    const std::pair<QString, std::optional<QString>> rows[] = {
        {QStringLiteral("调度员审批"), order.dispatcherSignature},
        {QStringLiteral("科级审批"), order.leaderSignature},
        {QStringLiteral("处室审批"), order.deptSignature},
    };
    for (const auto& [label, signature] : rows) {
        if (!signature || signature->isEmpty())
            continue;
        const QImage image = orderdetail::decodeSignature(*signature);
        if (image.isNull())
            continue;
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("signatureRow"));
        row->setAccessibleName(label);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(6);
        column->addWidget(detailText(label, 13, "text2", row));
        column->addWidget(new SignatureImage(image, row));
        card->body()->addWidget(row);
    }
    return card;
}

QWidget* OrderDetailPage::buildApprovalSignatureCard(const QString& title)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("approvalSignatureCard"));
    card->setTitle(title);
    card->body()->addWidget(detailText(QStringLiteral("请手写签名或使用历史签名"), 13, "text2", card));
    if (!m_pad) {
        m_pad = new SignaturePad(m_savedSignature.value_or(QString()), m_keep);
        connect(m_pad, &SignaturePad::saved, this, [this](const QString& png) { setApprovalSignature(png); });
    } else {
        // The saved signature may arrive after the order: offered by the same pad, so what the
        // user has drawn meanwhile stays.
        m_pad->setLastSignature(m_savedSignature.value_or(QString()));
    }
    m_pad->setParent(card);
    m_pad->show();
    card->body()->addWidget(m_pad);
    if (m_approvalSignature) {
        auto* confirmed = new QWidget(card);
        confirmed->setObjectName(QStringLiteral("signatureConfirmed"));
        auto* row = new QHBoxLayout(confirmed);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new IconView(QStringLiteral("check_circle"), 18, ColorRole::Success, confirmed));
        row->addWidget(detailText(QStringLiteral("签名已确认"), 13, "success", confirmed));
        row->addStretch(1);
        card->body()->addWidget(confirmed);
    }
    return card;
}

void OrderDetailPage::setApprovalSignature(std::optional<QString> signature)
{
    m_approvalSignature = std::move(signature);
    render();
}

QWidget* OrderDetailPage::buildProgressTimeline(const QList<RepairProgress>& progress)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("timelineCard"));
    if (progress.isEmpty()) {
        card->setAccessibleName(QStringLiteral("维修进度"));
        auto* none = detailText(QStringLiteral("暂无进度记录"), 14, "text2", card);
        none->setObjectName(QStringLiteral("timelineEmpty"));
        none->setAlignment(Qt::AlignCenter);
        card->body()->addWidget(none);
        return card;
    }
    card->setTitle(QStringLiteral("维修进度"));
    for (qsizetype i = 0; i < progress.size(); ++i) {
        const RepairProgress& entry = progress[i];
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("timelineEntry"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        const PaletteColor dot = i == 0 ? PaletteColor(ColorRole::Gold) : PaletteColor(ColorRole::Text2);
        layout->addWidget(new TimelineRail(dot, i + 1 < progress.size(), row));
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 14);
        column->setSpacing(4);
        auto* head = detailText(repairProgressActionLabel(entry.action) + QStringLiteral("  ")
                              + TimeFmt::displayUtc(entry.createdAt.value_or(QString())),
                          14, "text", row, QFont::DemiBold);
        head->setObjectName(QStringLiteral("timelineHead"));
        column->addWidget(head);
        auto* content = detailText(entry.content, 13, "text2", row);
        content->setObjectName(QStringLiteral("timelineContent"));
        content->setWordWrap(true);
        column->addWidget(content);
        if (entry.userName) {
            auto* who = detailText(QStringLiteral("— ") + *entry.userName, 12, "text2", row);
            who->setObjectName(QStringLiteral("timelineUser"));
            column->addWidget(who);
        }
        if (!entry.images.isEmpty())
            column->addWidget(buildPhotoGrid(entry.images, media(), row));
        layout->addLayout(column, 1);
        card->body()->addWidget(row);
    }
    return card;
}

QWidget* OrderDetailPage::buildRepairRatingEntry()
{
    auto* button = new QPushButton(QStringLiteral("评价本次维修"));
    button->setObjectName(QStringLiteral("ratingButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(14, QFont::DemiBold));
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; padding: 12px; border-radius: 8px; }"));
    connect(button, &QPushButton::clicked, this, [this] { spawn(this, openRatingSheet()); });
    return button;
}

QCoro::Task<void> OrderDetailPage::openRatingSheet()
{
    Store* store = m_store;
    const qint64 id = m_orderId;
    const std::optional<RepairRatingEntry> entry = store->read(repairRatingEntryProvider);
    if (!entry)
        co_return;
    try {
        if (entry->openSheet)
            co_await entry->openSheet(this, id);
        else
            co_await showRatingSheet(this, store, id, QStringLiteral("repair"));
    } catch (...) {
        qWarning().noquote() << "[RepairOrder] 打开评价失败: " + errorText(std::current_exception());
    }
    // However the sheet closed: a rated order loses its button.
    if (entry->invalidateOwed)
        entry->invalidateOwed(*store);
    store->invalidate(orderDetailProvider(id));
}

QCoro::Task<void> OrderDetailPage::loadApprovalSig()
{
    QPointer<OrderDetailPage> self(this);
    std::optional<QString> signature;
    try {
        RepairService service(m_store->appContext().http());
        signature = co_await service.getSavedSignature();
    } catch (...) {
        qWarning().noquote() << "[RepairOrder] 审批签名预加载失败: " + errorText(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    m_savedSignature = signature;
    render();
}

#include "moc_order_detail_page.cpp"
