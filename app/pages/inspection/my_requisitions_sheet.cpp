/*
 * Puts one user's part requisitions in a bottom sheet with refresh and close buttons.
 * showMyHistory() opens it for the signed-in user; the constructor builds the widgets, watches the
 * requisitions query and renders once, and from then on the store's callback runs render(). That
 * method chooses between loading, error and the list, and fills a model whose rows
 * MineCardDelegate paints directly, with no widget per row. Refresh only invalidates the query, so
 * its result arrives by the same path.
 */
#include "pages/inspection/my_requisitions_sheet.h"
#include "widgets/ui/overlay_host.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "pages/inspection/requisition_list.h"
#include "providers/auth_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>

namespace {

// Pixel measures shared by sizeHint() and paint(); a change to the row's layout has to be made in
// both.
constexpr int kMineGap = 8;
constexpr int kMinePad = 12;
constexpr int kMineLine = 22;
constexpr int kMineSmall = 18;

QString mineSecondLine(const PartRequisition& r)
{
    QString line = TimeFmt::displayUtc(r.createdAt.value_or(QString()));
    // The separator is added together with the plate, so a requisition without one ends at its
    // time.
    if (r.plateNumber && !r.plateNumber->isEmpty())
        line += QStringLiteral(" · ") + *r.plateNumber;
    return line;
}

QString mineAmount(const PartRequisition& r)
{
    return QStringLiteral("×") + requisitionAmount(r);
}

// Empty parts are dropped before joining, so a requisition without a part name starts at its
// amount and not with a stray comma.
QString mineSpoken(const PartRequisition& r)
{
    QStringList parts{r.partName.value_or(QString()), mineAmount(r), mineSecondLine(r),
                      r.statusLabel(PartRequisition::UnknownStatus::Unknown)};
    parts.removeAll(QString());
    return parts.join(QStringLiteral("，"));
}

// Reads the requisition straight from the model by row, not through data roles. The view does not
// take ownership of a delegate set on it, so the parent passed here is what ties its lifetime to
// the view.
class MineCardDelegate : public QStyledItemDelegate {
public:
    MineCardDelegate(RequisitionListModel* model, QListView* view) : QStyledItemDelegate(view), m_model(model), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The height is 2 × 12 + 22 + 4 + 18 + 8 = 76. The last 8 is the gap, which paint() takes
        // off again, leaving a 68 pixel card with 44 inside its padding for the two lines.
        return QSize(m_view->viewport()->width(), 2 * kMinePad + kMineLine + 4 + kMineSmall + kMineGap);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const PartRequisition& r = m_model->requisition(index.row());
        // Half the gap comes off each end, so neighbouring cards stand 8 pixels apart.
        const QRect card = option.rect.adjusted(0, kMineGap / 2, 0, -kMineGap / 2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(AppColors::border(), 1));
        p->setBrush(AppColors::surface2());
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QRect inner = card.adjusted(kMinePad, kMinePad, -kMinePad, -kMinePad);

        const QColor color = partsRequisitionStatusColor(r.status).resolve();
        // The status is painted first because the width it takes decides the room for both text
        // lines.
        const int chip = paintRequisitionStatus(*p, inner, r.statusLabel(PartRequisition::UnknownStatus::Unknown),
                                                color, 0.12, 0);
        // With 300 pixels inside and 60 taken by the status, 228 remain; max() keeps a narrow row
        // from giving a negative width.
        const int room = std::max(0, inner.width() - chip - 12);

        // The name takes what the amount leaves; the amount is never cut.
        const QFont amountFont = appFont(14);
        const QString amount = mineAmount(r);
        const int amountWidth = std::min(room, QFontMetrics(amountFont).horizontalAdvance(amount) + 2);
        const QFont nameFont = appFont(15, QFont::Bold);
        // From a room of 228 and an amount of 30 the name gets 190, after 8 for the space between
        // them.
        const int nameWidth = std::max(0, room - amountWidth - 8);
        const QString name =
            QFontMetrics(nameFont).elidedText(r.partName.value_or(QString()), Qt::ElideRight, nameWidth);
        const QRect first(inner.left(), inner.top(), room, kMineLine);
        p->setFont(nameFont);
        p->setPen(AppColors::text());
        p->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, name);
        // Measured on the elided name, so the amount follows the visible text and does not stand
        // in a fixed column. Without a name it starts at the left edge.
        const int amountLeft = first.left() + QFontMetrics(nameFont).horizontalAdvance(name) + (name.isEmpty() ? 0 : 8);
        p->setFont(amountFont);
        p->setPen(AppColors::text2());
        p->drawText(QRect(amountLeft, first.top(), amountWidth, first.height()), Qt::AlignLeft | Qt::AlignVCenter, amount);

        const QFont smallFont = appFont(12);
        p->setFont(smallFont);
        // QRect::bottom() is top + height - 1, so adding 5 leaves 4 pixels under the first line:
        // this one starts 26 down and ends at 44, the full inner height. It is drawn with the
        // amount's text2 pen.
        p->drawText(QRect(inner.left(), first.bottom() + 5, room, kMineSmall), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(smallFont).elidedText(mineSecondLine(r), Qt::ElideRight, room));
        p->restore();
    }

private:
    RequisitionListModel* m_model;
    QListView* m_view;
};

} // namespace

MyRequisitionsSheet::MyRequisitionsSheet(Store& store, qint64 userId, QWidget* parent)
    : BottomSheet({}, parent), m_store(store), m_userId(userId)
{
    setObjectName(QStringLiteral("myRequisitionsSheet"));
    setTitle(QStringLiteral("我的领用记录"));
    setTopRadius(14);
    setDraggableHeight(kStartShare);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new IconView(QStringLiteral("history"), 22, ColorRole::Gold, panel());
    header->addWidget(icon);
    auto* title = roleLabel(QStringLiteral("我的领用记录"), 17, "text", panel(), QFont::DemiBold);
    header->addWidget(title, 1);
    m_refresh = new RefreshButton(panel(), [this] {
        // Only where the list is shown: after a failure, closing and reopening reads again.
        if (!m_refresh->isHidden())
            m_store.invalidate(partRequisitionsProvider(key()));
    });
    m_refresh->setObjectName(QStringLiteral("myRequisitionsRefresh"));
    header->addWidget(m_refresh);
    auto* close = new IconButton(QStringLiteral("close"), ColorRole::Text2, QStringLiteral("关闭"), 36, panel());
    close->setObjectName(QStringLiteral("myRequisitionsClose"));
    connect(close, &QToolButton::clicked, this, &OverlayEntry::dismiss);
    m_close = close;
    header->addWidget(close);
    body()->addLayout(header);
    auto* divider = new QFrame(panel());
    divider->setFrameShape(QFrame::HLine);
    body()->addWidget(divider);

    auto* listPage = new QWidget;
    // render() reaches this layout through the view's content with a static cast, so it must
    // remain a QStackedLayout.
    auto* stack = new QStackedLayout(listPage);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("myRequisitionsList"));
    m_list->setAccessibleName(QStringLiteral("我的领用记录"));
    m_model = new RequisitionListModel(mineSpoken, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new MineCardDelegate(m_model, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The bar counts pixels in per-pixel mode, so one step is 24 pixels.
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adjust lays the rows out again when the view is resized, so they take the new viewport width
    // from sizeHint().
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_empty = new EmptyState(QStringLiteral("暂无领用记录"), QStringLiteral("inbox"), listPage);
    m_empty->setObjectName(QStringLiteral("myRequisitionsEmpty"));
    stack->addWidget(m_list);
    stack->addWidget(m_empty);
    m_view = new AsyncView(listPage, panel());
    m_view->setObjectName(QStringLiteral("myRequisitionsArea"));
    body()->addWidget(m_view, 1);

    // Subscribing and rendering come after all widgets exist, since render() uses the refresh
    // button, model, list, empty state and view.
    m_store.watch(partRequisitionsProvider(key()), this, [this] { render(); });
    render();
}

void MyRequisitionsSheet::render()
{
    const auto& q = m_store.read(partRequisitionsProvider(key()));
    // A retry after an error does not count as failed: it shows loading, and the refresh button
    // comes back with it.
    const bool failed = q.hasError() && !q.isLoading() && !q.isReloading();
    m_refresh->setVisible(!failed);
    if (q.isLoading() || (q.hasError() && q.isReloading())) {
        m_view->showLoading();
    } else if (failed) {
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
    } else {
        const QList<PartRequisition>& items = q.value();
        // An equal list leaves the model untouched, so a reload without changes does not reset the
        // rows.
        if (items != m_model->requisitions())
            m_model->setRequisitions(items);
        auto* stack = static_cast<QStackedLayout*>(m_view->content()->layout());
        // The cast gives the conditional a common type, as the two widget pointers do not convert
        // to each other.
        stack->setCurrentWidget(items.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
        m_view->showData();
    }
}

MyRequisitionsSheet* showMyHistory(QWidget* context, Store& store)
{
    const AuthState& auth = store.read(authProvider).state();
    // Callers must expect null: without a context widget or a signed-in user no sheet is created.
    if (!context || !auth.isLoggedIn || !auth.user)
        return nullptr;
    auto* sheet = new MyRequisitionsSheet(store, auth.user->id);
    OverlayHost::of(context)->push(sheet);
    return sheet;
}

#include "moc_my_requisitions_sheet.cpp"
