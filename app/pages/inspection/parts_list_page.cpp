#include "pages/inspection/parts_list_page.h"
#include "widgets/ui/overlay_host.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/inspection/my_requisitions_sheet.h"
#include "pages/inspection/part_dialogs.h"
#include "pages/inspection/parts_list_rules.h"
#include "pages/inspection/requisition_list.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/row_buttons.h"
#include "widgets/search_row.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/card.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/suggestion_keys.h"
#include "widgets/ui/value_unit_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr int kPartRowHeight = 80;
constexpr int kPartSide = 12;      // list margin at both sides
constexpr int kPartPad = 14;       // inside a row's card
constexpr int kPartButtonW = 56;
constexpr int kPartButtonH = 32;
constexpr int kPartButtonGap = 6;
constexpr int kSuggestRow = 52;
constexpr int kSuggestMaxHeight = 280;
constexpr int kSuggestInset = 10;
constexpr int kPendingShown = 3;

QRect partCardRect(const QRect& row) { return row.adjusted(kPartSide, 4, -kPartSide, -4); }

QString partStockText(const PartItem& p)
{
    return QStringLiteral("库存：") + QString::number(p.quantity) + QLatin1Char('/') + QString::number(p.threshold)
           + QLatin1Char(' ') + partUnitText(p.unit);
}

QString partPriceText(const PartItem& p)
{
    return p.unitPrice ? QStringLiteral("档案单价：¥") + QString::number(*p.unitPrice, 'f', 2) : QString();
}

bool partWarns(const PartItem& p) { return !p.isDisabled() && p.isLowStock(); }

QString partSpoken(const PartItem& p)
{
    QStringList out{p.partName};
    if (!p.partCode.value_or(QString()).isEmpty())
        out << *p.partCode;
    if (p.isDisabled())
        out << QStringLiteral("已停用");
    if (partWarns(p))
        out << QStringLiteral("库存不足");
    out << partStockText(p);
    if (p.unitPrice)
        out << partPriceText(p);
    if (!p.remark.value_or(QString()).isEmpty())
        out << *p.remark;
    return out.join(QStringLiteral("，"));
}

QString suggestionStock(const PartItem& p) { return QString::number(p.quantity) + partUnitText(p.unit); }

// A tag at (x, centre y): text in the colour on a faint fill; answers its width.
int paintPartTag(QPainter& p, int x, int centerY, const QString& text, const QColor& color)
{
    const QFont f = appFont(11);
    const int w = QFontMetrics(f).horizontalAdvance(text) + 12;
    const QRectF box(x, centerY - 9, w, 18);
    QColor fill = color;
    fill.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 4, 4);
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
    return w;
}

class PartRowDelegate : public QStyledItemDelegate {
public:
    explicit PartRowDelegate(PartRowsView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_view->viewport()->width(), kPartRowHeight);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const PartItem& part = m_view->partsModel()->part(index.row());
        const QRect card = partCardRect(option.rect);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        CardStyle style;
        const bool warns = partWarns(part);
        if (warns) {
            QColor border = AppColors::danger();
            border.setAlphaF(0.3);
            style.borderColor = border;
        }
        AppStyles::paint(*p, QRectF(card), AppStyles::card(style));
        paintCurrentRowRing(*p, option, QRectF(card), 10);

        QRect inner = card.adjusted(kPartPad, 0, -kPartPad, 0);
        const int right = inner.right() + 1 - m_view->actionsWidth(part);
        if (warns) {
            p->setOpacity(m_view->pulse());
            AppIcons::paint(*p, QRectF(inner.left(), card.center().y() - 11, 22, 22), QStringLiteral("warning"),
                            AppColors::danger());
            p->setOpacity(1.0);
            inner.setLeft(inner.left() + 30);
        }
        const QColor text2 = AppColors::text2();

        // Name, code, and the tag of a disabled part.
        const int line1 = card.top() + 14;
        const QFont nameFont = appFont(15, QFont::DemiBold);
        const QFontMetrics nameMetrics(nameFont);
        int x = inner.left();
        const int roomName = std::max(0, right - x - 8);
        const QString name = nameMetrics.elidedText(part.partName, Qt::ElideRight, roomName);
        p->setFont(nameFont);
        p->setPen(part.isDisabled() ? text2 : AppColors::text());
        p->drawText(QRect(x, line1, roomName, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
        x += nameMetrics.horizontalAdvance(name) + 8;
        const QString code = part.partCode.value_or(QString());
        if (!code.isEmpty() && x < right) {
            const QFont codeFont = appFont(12);
            const QString shown = QFontMetrics(codeFont).elidedText(code, Qt::ElideRight, std::max(0, right - x));
            p->setFont(codeFont);
            p->setPen(text2);
            p->drawText(QRect(x, line1, right - x, 22), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += QFontMetrics(codeFont).horizontalAdvance(shown) + 8;
        }
        if (part.isDisabled() && x < right)
            paintPartTag(*p, x, line1 + 11, QStringLiteral("已停用"), text2);

        // Stock against threshold, the archive price, the remark.
        const int line2 = line1 + 28;
        const QFont small = appFont(13);
        const QFontMetrics sm(small);
        p->setFont(small);
        x = inner.left();
        const QString stock = partStockText(part);
        p->setPen(part.isLowStock() ? AppColors::danger() : text2);
        p->drawText(QRect(x, line2, std::max(0, right - x), 20), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(stock, Qt::ElideRight, std::max(0, right - x)));
        x += sm.horizontalAdvance(stock) + 12;
        p->setPen(text2);
        if (part.unitPrice && x < right) {
            const QString price = partPriceText(part);
            p->drawText(QRect(x, line2, right - x, 20), Qt::AlignLeft | Qt::AlignVCenter,
                        sm.elidedText(price, Qt::ElideRight, right - x));
            x += sm.horizontalAdvance(price) + 12;
        }
        const QString remark = part.remark.value_or(QString());
        if (!remark.isEmpty() && x + 20 < right) {
            QColor line = AppColors::border();
            p->setPen(line);
            p->drawLine(x, line2 + 4, x, line2 + 16);
            x += 8;
            p->setPen(text2);
            p->drawText(QRect(x, line2, right - x, 20), Qt::AlignLeft | Qt::AlignVCenter,
                        sm.elidedText(remark, Qt::ElideRight, right - x));
        }
        p->restore();
    }

private:
    PartRowsView* m_view;
};

class PartSuggestionDelegate : public QStyledItemDelegate {
public:
    explicit PartSuggestionDelegate(QListView* view, PartsModel* model)
        : QStyledItemDelegate(view), m_view(view), m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_view->viewport()->width(), kSuggestRow);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const PartItem& part = m_model->part(index.row());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_Selected) // where the arrow keys are
            p->fillRect(r, palette_math::lerp(AppColors::surface(), AppColors::gold(), 0.15));
        else if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, AppColors::surface2());
        const QColor text2 = AppColors::text2();
        AppIcons::paint(*p, QRectF(r.left() + 12, r.center().y() - 9, 18, 18), QStringLiteral("build"), text2);

        // Stock at the right end.
        const QFont stockFont = appFont(13);
        const QString stock = suggestionStock(part);
        const int stockW = QFontMetrics(stockFont).horizontalAdvance(stock) + 4;
        p->setFont(stockFont);
        p->setPen(part.isLowStock() ? AppColors::danger() : text2);
        p->drawText(QRect(r.right() - 12 - stockW, r.top(), stockW, r.height()), Qt::AlignRight | Qt::AlignVCenter, stock);

        const int left = r.left() + 40;
        const int room = std::max(0, r.right() - 24 - stockW - left);
        const QString code = part.partCode.value_or(QString());
        const int nameTop = code.isEmpty() ? r.top() + (r.height() - 20) / 2 : r.top() + 7;
        const PartNameHighlight h = highlightPartName(part.partName, m_model->query());
        const QFont plain = appFont(14);
        QFont bold = appFont(14, QFont::Bold);
        int x = left;
        auto run = [&](const QString& text, const QFont& font, const QColor& color) {
            if (text.isEmpty() || x >= left + room)
                return;
            const QFontMetrics fm(font);
            const QString shown = fm.elidedText(text, Qt::ElideRight, left + room - x);
            p->setFont(font);
            p->setPen(color);
            p->drawText(QRect(x, nameTop, left + room - x, 20), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += fm.horizontalAdvance(shown);
        };
        run(h.before, plain, AppColors::text());
        run(h.match, bold, AppColors::gold());
        run(h.after, plain, AppColors::text());
        if (!h.initials.isEmpty())
            run(QStringLiteral("  (") + h.initials + QLatin1Char(')'), appFont(12), text2);
        if (!code.isEmpty()) {
            const QFont codeFont = appFont(12);
            p->setFont(codeFont);
            p->setPen(text2);
            p->drawText(QRect(left, nameTop + 22, room, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(codeFont).elidedText(code, Qt::ElideRight, room));
        }
        if (index.row() + 1 < m_model->rowCount()) {
            p->setPen(AppColors::border());
            p->drawLine(r.left() + 12, r.bottom(), r.right() - 12, r.bottom());
        }
        p->restore();
    }

private:
    QListView* m_view;
    PartsModel* m_model;
};

// The totals: the overview card on a light palette, the parts gradient with a faint gold
// shadow on a dark one; the brightness is read when painted.
class PartsTotalsCard : public Card {
public:
    explicit PartsTotalsCard(QWidget* parent) : Card(Style{.overview = true}, parent) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (AppColors::active().isLight()) {
            Card::paintEvent(e);
            return;
        }
        QPainter p(this);
        BoxDecoration d;
        d.gradient = DiagonalGradient{AppColors::partsStatsStart(), AppColors::partsStatsEnd()};
        d.radius = 12;
        QColor shadow = AppColors::gold();
        shadow.setAlphaF(0.12);
        d.shadows = {BoxShadow{shadow, QPointF(0, 4), 12}};
        AppStyles::paint(p, QRectF(boxRect()), d);
    }
};

// The pending box's card: the warning colour as a faint tint over the surface, outlined in it.
class PendingTintBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = AppColors::warning();
        tint.setAlphaF(0.08);
        QColor border = AppColors::warning();
        border.setAlphaF(0.5);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::surface());
        p.drawRoundedRect(box, 10, 10);
        p.setPen(QPen(border, 1));
        p.setBrush(tint);
        p.drawRoundedRect(box, 10, 10);
    }
};

} // namespace

// ---- models and views ---------------------------------------------------------------------------

void PartsModel::setParts(const QList<PartItem>& parts)
{
    beginResetModel();
    m_parts = parts;
    endResetModel();
}

int PartsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_parts.size()); }

QVariant PartsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_parts.size())
        return {};
    const PartItem& p = m_parts[index.row()];
    if (role == Qt::DisplayRole)
        return p.partName;
    if (role == Qt::AccessibleTextRole) {
        if (forSuggestions) {
            QStringList out{p.partName};
            if (!p.partCode.value_or(QString()).isEmpty())
                out << *p.partCode;
            out << suggestionStock(p);
            return out.join(QStringLiteral("，"));
        }
        return partSpoken(p);
    }
    return {};
}

PartRowsView::PartRowsView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("partsList"));
    setAccessibleName(QStringLiteral("配件列表"));
    m_model = new PartsModel(this);
    setModel(m_model);
    setItemDelegate(new PartRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    connect(m_model, &QAbstractItemModel::modelReset, this, &PartRowsView::placeButtons);
    // The row takes no click of its own; a driver's Enter asks for the part.
    RowButtons::Hooks hooks;
    hooks.buttons = [this](int row) {
        QList<RowButton> out;
        for (const auto& [action, rect] : buttonRects(row))
            out << RowButton{action, rect};
        return out;
    };
    hooks.press = [this](int row, const QString& action) { Q_EMIT actionRequested(m_model->part(row).id, action); };
    hooks.defaultButton = [this](int) { return m_role == Role::Driver ? QStringLiteral("领用") : QString(); };
    RowButtons::attach(this, std::move(hooks));
}

void PartRowsView::setParts(const QList<PartItem>& parts, Role role)
{
    m_role = role;
    m_model->setParts(parts);
}

QStringList PartRowsView::actionsFor(const PartItem& part) const
{
    switch (m_role) {
    case Role::Driver:
        if (part.quantity > 0 && !part.isDisabled())
            return {QStringLiteral("领用")};
        return {};
    case Role::Manager:
        if (part.isDisabled())
            return {QStringLiteral("编辑")};
        return {QStringLiteral("入库"), QStringLiteral("编辑")};
    case Role::None:
        break;
    }
    return {};
}

int PartRowsView::actionsWidth(const PartItem& part) const
{
    const auto n = actionsFor(part).size();
    return n == 0 ? 0 : int(n) * (kPartButtonW + kPartButtonGap) + 8;
}

bool PartRowsView::warns(int row) const
{
    return row >= 0 && row < m_model->rowCount() && partWarns(m_model->part(row));
}

void PartRowsView::setPulse(qreal opacity)
{
    m_pulse = opacity;
    // Only the warning icons in sight are painted again.
    const QRect seen = viewport()->rect();
    const int first = indexAt(seen.topLeft()).row();
    if (first < 0)
        return;
    for (int row = first; row < m_model->rowCount(); ++row) {
        const QRect r = visualRect(m_model->index(row));
        if (r.top() > seen.bottom())
            break;
        if (warns(row)) {
            const QRect card = partCardRect(r);
            viewport()->update(QRect(card.left() + kPartPad - 1, card.center().y() - 12, 24, 24));
        }
    }
}

QPushButton* PartRowsView::actionButton(int row, const QString& text) const
{
    for (QPushButton* b : m_pool)
        if (b->isVisible() && b->property("row").toInt() == row && b->text() == text)
            return b;
    return nullptr;
}

QList<std::pair<QString, QRect>> PartRowsView::buttonRects(int row) const
{
    QList<std::pair<QString, QRect>> out;
    if (row < 0 || row >= m_model->rowCount())
        return out;
    const QStringList actions = actionsFor(m_model->part(row));
    const QRect card = partCardRect(visualRect(m_model->index(row)));
    int x = card.right() + 1 - kPartPad - int(actions.size()) * (kPartButtonW + kPartButtonGap) + kPartButtonGap;
    for (const QString& action : actions) {
        out.append({action, QRect(x, card.center().y() - kPartButtonH / 2, kPartButtonW, kPartButtonH)});
        x += kPartButtonW + kPartButtonGap;
    }
    return out;
}

void PartRowsView::placeButtons()
{
    int used = 0;
    const QRect seen = viewport()->rect();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QRect rowRect = visualRect(m_model->index(row));
        if (rowRect.top() > seen.bottom())
            break;
        if (!rowRect.intersects(seen))
            continue;
        for (const auto& [action, rect] : buttonRects(row)) {
            if (used == m_pool.size()) {
                auto* b = new QPushButton(viewport());
                b->setCursor(Qt::PointingHandCursor);
                b->setStyleSheet(QStringLiteral("padding: 0px;"));
                // The row is read when clicked: the pool moves between rows as the list scrolls.
                connect(b, &QPushButton::clicked, this, [this, b] {
                    const int r = b->property("row").toInt();
                    if (r >= 0 && r < m_model->rowCount())
                        Q_EMIT actionRequested(m_model->part(r).id, b->text());
                });
                m_pool.append(b);
            }
            QPushButton* b = m_pool[used++];
            const bool primary = action != QStringLiteral("编辑");
            b->setText(action);
            b->setObjectName(action == QStringLiteral("编辑") ? QStringLiteral("editPartButton")
                             : action == QStringLiteral("入库") ? QStringLiteral("restockPartButton")
                                                                : QStringLiteral("requisitionPartButton"));
            b->setProperty("variant", primary ? QVariant() : QVariant(QStringLiteral("outlined")));
            b->style()->unpolish(b);
            b->style()->polish(b);
            b->setAccessibleName(action);
            b->setAccessibleDescription(m_model->part(row).partName);
            b->setProperty("row", row);
            b->setGeometry(rect);
            b->show();
        }
    }
    for (int i = used; i < m_pool.size(); ++i)
        m_pool[i]->hide();
}

void PartRowsView::updateGeometries()
{
    QListView::updateGeometries();
    placeButtons();
}

void PartRowsView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeButtons();
}

// ---- page ---------------------------------------------------------------------------------------

PartsListPage::PartsListPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("partsListPage"));
    const PageHead head = addPageHead(this, QStringLiteral("配件库存"), m_ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("partsRefresh"));

    m_history = new QPushButton(AppIcons::icon(QStringLiteral("history"), 16, AppColors::gold()),
                                QStringLiteral("领用历史"), this);
    m_history->setObjectName(QStringLiteral("partsHistoryButton"));
    m_history->setProperty("variant", QStringLiteral("text"));
    m_history->setProperty("fg", QStringLiteral("gold"));
    m_history->setAccessibleName(QStringLiteral("领用历史"));
    m_history->setCursor(Qt::PointingHandCursor);
    connect(m_history, &QPushButton::clicked, this, [this] {
        if (isManager()) {
            if (m_ctx.router)
                m_ctx.router->push(QStringLiteral("/inspection/parts/management"));
        } else if (isDriver()) {
            showMyHistory(this, *m_ctx.store);
        }
    });
    head.bar->addAction(m_history);
    m_toggle = new IconButton(QStringLiteral("visibility"), ColorRole::Text, QStringLiteral("显示已停用"), 36, this);
    m_toggle->setObjectName(QStringLiteral("showDisabledToggle"));
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        m_showDisabled = !m_showDisabled;
        m_selection.reset();
        renderAccess();
        renderList();
        renderSuggestions();
    });
    head.bar->addAction(m_toggle);
    m_thresholds = new IconButton(QStringLiteral("tune"), ColorRole::Text, QStringLiteral("阈值设置"), 36, this);
    m_thresholds->setObjectName(QStringLiteral("thresholdsButton"));
    connect(m_thresholds, &QToolButton::clicked, this, [this] { openThresholds(); });
    head.bar->addAction(m_thresholds);
    m_add = new IconButton(QStringLiteral("add"), ColorRole::Gold, QStringLiteral("添加配件"), 36, this);
    m_add->setObjectName(QStringLiteral("addPartButton"));
    connect(m_add, &QToolButton::clicked, this, [this] { openPartForm(std::nullopt); });
    head.bar->addAction(m_add);

    // Pending requisitions (managers).
    auto* pendingWrap = new QWidget(this);
    auto* pendingWrapLayout = new QVBoxLayout(pendingWrap);
    pendingWrapLayout->setContentsMargins(6, 6, 6, 0);
    auto* pendingCard = new PendingTintBox(pendingWrap);
    pendingCard->setObjectName(QStringLiteral("pendingCard"));
    m_pendingRows = new QVBoxLayout(pendingCard);
    m_pendingRows->setContentsMargins(12, 10, 12, 8);
    m_pendingRows->setSpacing(4);
    pendingWrapLayout->addWidget(pendingCard);
    m_pending = pendingWrap;
    m_pending->setObjectName(QStringLiteral("pendingBox"));
    m_pending->hide();
    head.column->addWidget(m_pending);

    // Search.
    const SearchRow search = addSearchRow(this, head.column, 10, QStringLiteral("partsSearch"),
                                          QStringLiteral("搜索（支持中文 / 拼音首字母 / 编码）..."),
                                          QStringLiteral("搜索配件"));
    m_search = search.field;
    m_clear = search.clear;
    connect(m_clear, &QAction::triggered, this, [this] { clearSearch(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_selection.reset();
        m_suggestionsClosed = false;
        m_clear->setVisible(!m_search->text().isEmpty());
        renderList();
        renderSuggestions();
    });
    m_search->installEventFilter(this);

    head.column->addWidget(buildTotals());

    m_listPage = new QWidget;
    auto* listStack = new QStackedLayout(m_listPage);
    m_list = new PartRowsView(m_listPage);
    connect(m_list, &PartRowsView::actionRequested, this, &PartsListPage::onRowAction);
    m_empty = new EmptyState(QStringLiteral("暂无配件"), QStringLiteral("inventory_2"), m_listPage);
    m_empty->setObjectName(QStringLiteral("partsEmpty"));
    listStack->addWidget(m_list);
    listStack->addWidget(m_empty);
    m_view = new AsyncView(m_listPage, this);
    m_view->setObjectName(QStringLiteral("partsArea"));
    head.column->addWidget(m_view, 1);

    // The suggestions float over the column, under the search box; they never take the focus.
    m_suggestions = new QListView(this);
    m_suggestions->setObjectName(QStringLiteral("partSuggestions"));
    m_suggestions->setAccessibleName(QStringLiteral("搜索建议"));
    // A click would hand the focus to the nearest ancestor that takes it (the router's frame)
    // and so close the list under the mouse; this one takes it and passes it to the box. A
    // focus policy set later reaches through the proxies: the viewport's would reach the list
    // and then the box, which Tab would no longer stop at. So the proxy is set last.
    m_suggestions->viewport()->setFocusPolicy(Qt::NoFocus);
    m_suggestions->setFocusPolicy(Qt::ClickFocus);
    m_suggestions->setFocusProxy(m_search);
    m_suggestionModel = new PartsModel(m_suggestions);
    m_suggestionModel->forSuggestions = true;
    m_suggestions->setModel(m_suggestionModel);
    m_suggestions->setItemDelegate(new PartSuggestionDelegate(m_suggestions, m_suggestionModel));
    m_suggestions->setMouseTracking(true);
    m_suggestions->setUniformItemSizes(true);
    m_suggestions->setSelectionMode(QAbstractItemView::NoSelection);
    m_suggestions->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_suggestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_suggestions->setProperty("suggestionPopup", true);
    connect(m_suggestions, &QListView::clicked, this, [this](const QModelIndex& index) { pickSuggestion(index.row()); });
    SuggestionKeys::attach(m_search, m_suggestions,
                           {.pick = [this](int row) { pickSuggestion(row); },
                            .close = [this] {
                                m_suggestionsClosed = true;
                                renderSuggestions();
                            }});
    m_suggestions->hide();

    m_pulseCtrl = new QVariantAnimation(this);
    m_pulseCtrl->setDuration(1400); // 700 ms each way
    m_pulseCtrl->setKeyValueAt(0.0, 0.4);
    m_pulseCtrl->setKeyValueAt(0.5, 1.0);
    m_pulseCtrl->setKeyValueAt(1.0, 0.4);
    m_pulseCtrl->setLoopCount(-1);
    connect(m_pulseCtrl, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_list->setPulse(v.toReal()); });
    loopOnFrames(m_pulseCtrl, this);
    m_list->setPulse(m_pulseCtrl->currentValue().toReal());

    Store& store = *m_ctx.store;
    store.watch(authProvider, this, [this] {
        renderAccess();
        renderList();
        renderPending();
    });
    store.watch(partsListProvider, this, [this] { onPartsChanged(); });
    store.watch(partStatsProvider, this, [this] { renderTotals(); });
    renderAccess();
    renderList();
    renderTotals();
    renderPending();
}

PartsListPage::~PartsListPage()
{
    m_pulseCtrl->stop();
    m_search->removeEventFilter(this);
}

QWidget* PartsListPage::buildTotals()
{
    auto* wrap = new QWidget(this);
    auto* wrapLayout = new QVBoxLayout(wrap);
    wrapLayout->setContentsMargins(6, 0, 6, 0);
    m_totals = new PartsTotalsCard(wrap);
    wrapLayout->addWidget(m_totals);
    m_totals->setObjectName(QStringLiteral("partsTotals"));
    m_totals->setAccessibleName(QStringLiteral("配件库存统计"));
    QVBoxLayout* body = m_totals->body();
    body->setSpacing(6);
    body->addWidget(roleLabel(QStringLiteral("配件库存"), 14, "text", m_totals, QFont::DemiBold));
    m_totalsSpinner = new BusyIndicator(20, m_totals);
    body->addWidget(m_totalsSpinner, 0, Qt::AlignHCenter);
    m_totalsError = roleLabel(QString(), 13, "danger", m_totals);
    m_totalsError->setObjectName(QStringLiteral("totalsError"));
    m_totalsError->setWordWrap(true);
    body->addWidget(m_totalsError);
    m_totalsCells = new QWidget(m_totals);
    auto* cells = new QHBoxLayout(m_totalsCells);
    cells->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char16_t*, const char16_t*> cellDefs[] = {{u"种类", u"类"}, {u"总件数", u"件"}, {u"总价值", u""}};
    for (const auto& [caption, unit] : cellDefs) {
        auto* cell = new QWidget(m_totalsCells);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(roleLabel(QString::fromUtf16(caption), 12, "text2", cell));
        auto* value = new ValueUnitText(QString(), QString::fromUtf16(unit), appFont(22, QFont::Bold), ColorRole::Gold,
                                        appFont(12), ColorRole::Text2, cell);
        value->setObjectName(QStringLiteral("totalValue%1").arg(m_totalValues.size()));
        column->addWidget(value, 0, Qt::AlignLeft);
        cells->addWidget(cell, 1);
        m_totalValues << value;
    }
    body->addWidget(m_totalsCells);
    return wrap;
}

bool PartsListPage::isManager() const
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.isLoggedIn && auth.user && auth.user->canApprove();
}

bool PartsListPage::isDriver() const
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.isLoggedIn && auth.user && auth.user->isDriver();
}

QList<PartItem> PartsListPage::visibleNow() const
{
    const auto& q = m_ctx.store->read(partsListProvider);
    const QList<PartItem>* all = q.valueOrNull();
    return all ? visibleParts(*all, isManager() && m_showDisabled) : QList<PartItem>();
}

std::optional<PartItem> PartsListPage::findPart(qint64 id) const
{
    if (const QList<PartItem>* all = m_ctx.store->read(partsListProvider).valueOrNull())
        for (const PartItem& p : *all)
            if (p.id == id)
                return p;
    if (m_selection && m_selection->id == id)
        return m_selection;
    return std::nullopt;
}

void PartsListPage::renderAccess()
{
    const bool manager = isManager();
    const bool driver = !manager && isDriver();
    m_history->setVisible(manager || driver);
    m_toggle->setVisible(manager);
    m_thresholds->setVisible(manager);
    m_add->setVisible(manager);
    const bool shown = manager && m_showDisabled;
    m_toggle->setIconName(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
    m_toggle->setToolTip(shown ? QStringLiteral("隐藏已停用") : QStringLiteral("显示已停用"));
    m_toggle->setAccessibleName(m_toggle->toolTip());
}

void PartsListPage::onPartsChanged()
{
    // A reload keeps the picked part, as its new record when it is still listed.
    if (m_selection) {
        if (const QList<PartItem>* all = m_ctx.store->read(partsListProvider).valueOrNull()) {
            for (const PartItem& p : *all)
                if (p.id == m_selection->id) {
                    m_selection = p;
                    break;
                }
        }
    }
    renderList();
    renderSuggestions();
}

void PartsListPage::renderList()
{
    const PartRowsView::Role role = isManager()  ? PartRowsView::Role::Manager
                                    : isDriver() ? PartRowsView::Role::Driver
                                                 : PartRowsView::Role::None;
    auto* stack = static_cast<QStackedLayout*>(m_listPage->layout());
    if (m_selection) {
        m_list->setParts({*m_selection}, role);
        stack->setCurrentWidget(m_list);
        m_view->showData();
        return;
    }
    const auto& q = m_ctx.store->read(partsListProvider);
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_view->showError(q.errorMessage(), false);
        return;
    }
    const QList<PartItem>& all = q.value();
    const QList<PartItem> visible = visibleParts(all, role == PartRowsView::Role::Manager && m_showDisabled);
    if (visible != m_list->partsModel()->parts() || role != m_list->role())
        m_list->setParts(visible, role);
    if (visible.isEmpty()) {
        const bool anyDisabled = std::any_of(all.cbegin(), all.cend(), [](const PartItem& p) { return p.isDisabled(); });
        m_empty->setText(role == PartRowsView::Role::Manager && anyDisabled
                             ? QStringLiteral("暂无启用中的配件（右上角可显示已停用）")
                             : QStringLiteral("暂无配件"));
        stack->setCurrentWidget(m_empty);
    } else {
        stack->setCurrentWidget(m_list);
    }
    m_view->showData();
}

void PartsListPage::renderTotals()
{
    const auto& q = m_ctx.store->read(partStatsProvider);
    m_totalsSpinner->setVisible(q.isLoading());
    m_totalsError->setVisible(q.hasError());
    m_totalsCells->setVisible(q.hasValue());
    if (q.hasError())
        m_totalsError->setText(QStringLiteral("统计加载失败: ") + q.errorMessage());
    if (const PartStats* s = q.valueOrNull()) {
        m_totalValues[0]->setValue(QString::number(s->kindCount));
        m_totalValues[1]->setValue(QString::number(s->totalQty));
        m_totalValues[2]->setValue(partsTotalValueText(s->totalValue));
    }
}

void PartsListPage::renderPending()
{
    Store& store = *m_ctx.store;
    const bool manager = isManager();
    // Watched only while the user is a manager.
    if (!manager) {
        if (m_pendingWatched)
            store.unwatch(partRequisitionsProvider(std::nullopt), this);
        m_pendingWatched = false;
        m_pending->hide();
        return;
    }
    if (!m_pendingWatched) {
        m_pendingWatched = true;
        store.watch(partRequisitionsProvider(std::nullopt), this, [this] { renderPending(); });
    }
    const auto& q = store.read(partRequisitionsProvider(std::nullopt));
    QList<PartRequisition> pending;
    if (const QList<PartRequisition>* all = q.valueOrNull())
        for (const PartRequisition& r : *all)
            if (r.isPending())
                pending << r;
    while (QLayoutItem* item = m_pendingRows->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (pending.isEmpty() || q.hasError()) {
        m_pending->hide();
        return;
    }
    QWidget* box = m_pendingRows->parentWidget();
    auto* header = roleLabel(QStringLiteral("待确认领用（%1）").arg(pending.size()), 14, "warning", box, QFont::DemiBold);
    header->setObjectName(QStringLiteral("pendingHeader"));
    m_pendingRows->addWidget(header);
    for (int i = 0; i < std::min<int>(kPendingShown, pending.size()); ++i) {
        const PartRequisition& r = pending[i];
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("pendingRow%1").arg(r.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString part = r.partName.value_or(QString());
        texts->addWidget(roleLabel(part, 14, "text", row));
        QString info = r.userName.value_or(QStringLiteral("-")) + QStringLiteral("  ×") + QString::number(r.quantity)
                       + QStringLiteral("个");
        if (r.createdAt)
            info += QStringLiteral("  ") + TimeFmt::displayUtc(*r.createdAt);
        texts->addWidget(roleLabel(info, 12, "text2", row));
        line->addLayout(texts, 1);
        for (const bool confirm : {true, false}) {
            auto* b = new QPushButton(confirm ? QStringLiteral("确认") : QStringLiteral("驳回"), row);
            b->setObjectName(confirm ? QStringLiteral("pendingConfirm") : QStringLiteral("pendingReject"));
            b->setProperty("variant", QStringLiteral("text"));
            b->setProperty("fg", confirm ? QStringLiteral("success") : QStringLiteral("danger"));
            b->setAccessibleDescription(part);
            b->setCursor(Qt::PointingHandCursor);
            connect(b, &QPushButton::clicked, this, [this, id = r.id, confirm] { spawn(this, settleRequisition(id, confirm)); });
            line->addWidget(b);
        }
        row->setAccessibleName(part + QStringLiteral("，") + info);
        m_pendingRows->addWidget(row);
    }
    if (pending.size() > kPendingShown) {
        auto* all = new QPushButton(QStringLiteral("查看全部 %1 条").arg(pending.size()), box);
        all->setObjectName(QStringLiteral("pendingViewAll"));
        all->setProperty("variant", QStringLiteral("text"));
        all->setProperty("fg", QStringLiteral("warning"));
        all->setCursor(Qt::PointingHandCursor);
        connect(all, &QPushButton::clicked, this, [this] {
            if (m_ctx.router)
                m_ctx.router->push(QStringLiteral("/inspection/parts/management"));
        });
        m_pendingRows->addWidget(all, 0, Qt::AlignRight);
    }
    m_pending->show();
    // The new rows' buttons come before the search box, as on screen.
    orderTabByLayout(this);
}

void PartsListPage::renderSuggestions()
{
    const QString query = partSearchQuery(m_search->text());
    const bool listed = m_ctx.store->read(partsListProvider).hasValue();
    QList<PartItem> found;
    if (m_search->hasFocus() && !query.isEmpty() && listed && !m_suggestionsClosed)
        found = partSuggestions(visibleNow(), query);
    m_suggestionModel->setQuery(query);
    m_suggestionModel->setParts(found);
    m_suggestions->setVisible(!found.isEmpty());
    if (!found.isEmpty()) {
        placeSuggestions();
        m_suggestions->raise();
    }
}

void PartsListPage::placeSuggestions()
{
    const QPoint below = m_search->mapTo(this, QPoint(0, m_search->height() + 4));
    const int top = m_search->height() > 0 ? below.y() : 112;
    const int height = std::min(kSuggestMaxHeight, int(m_suggestionModel->rowCount()) * kSuggestRow + 2);
    m_suggestions->setGeometry(kSuggestInset, top, width() - 2 * kSuggestInset, height);
}

void PartsListPage::pickSuggestion(int row)
{
    if (row < 0 || row >= m_suggestionModel->rowCount())
        return;
    const PartItem part = m_suggestionModel->part(row);
    m_search->setText(part.partName); // clears the selection
    // The keys go on to the part picked, where Enter or the menu key reaches its buttons.
    m_list->setFocus(Qt::OtherFocusReason);
    if (m_search->hasFocus())
        m_search->clearFocus();
    m_selection = part;
    renderList();
    renderSuggestions();
}

void PartsListPage::clearSearch()
{
    m_search->clear();
    m_search->clearFocus();
    m_selection.reset();
    renderList();
    renderSuggestions();
}

void PartsListPage::refresh()
{
    invalidateParts();
    clearSearch();
}

void PartsListPage::invalidateParts(bool withTotals)
{
    m_ctx.store->invalidate(partsListProvider);
    if (withTotals)
        m_ctx.store->invalidate(partStatsProvider);
}

bool PartsListPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search) {
        if (event->type() == QEvent::FocusIn) {
            // Back in the box with text in it: the pick is let go, the suggestions return.
            if (!m_search->text().isEmpty() && m_selection) {
                m_selection.reset();
                renderList();
            }
            renderSuggestions();
        } else if (event->type() == QEvent::FocusOut) {
            renderSuggestions();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PartsListPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_suggestions->isVisible())
        placeSuggestions();
}

void PartsListPage::onRowAction(qint64 partId, const QString& action)
{
    const std::optional<PartItem> part = findPart(partId);
    if (!part)
        return;
    if (action == QStringLiteral("领用")) {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/inspection/parts/requisition/%1").arg(partId));
    } else if (action == QStringLiteral("入库")) {
        openRestock(*part);
    } else if (action == QStringLiteral("编辑")) {
        openPartForm(*part);
    }
}

void PartsListPage::snack(const QString& text, std::optional<ColorRole> role)
{
    SnackBarOptions options;
    if (role) {
        options.background = PaletteColor(*role);
        options.textColor = PaletteColor(Qt::white);
    }
    showSnackBar(this, text, options);
}

// ---- managers' writes ---------------------------------------------------------------------------

PartFormDialog* PartsListPage::openPartForm(std::optional<PartItem> part)
{
    const QList<PartItem>* all = m_ctx.store->read(partsListProvider).valueOrNull();
    const QString hint = part ? QString() : nextCodeHint(all ? *all : QList<PartItem>());
    auto* form = new PartFormDialog(part, hint);
    QPointer<PartFormDialog> guard(form);
    connect(form->saveButton(), &QPushButton::clicked, this, [this, guard] { spawn(this, savePartForm(guard)); });
    if (part) {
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

QCoro::Task<void> PartsListPage::savePartForm(QPointer<PartFormDialog> form)
{
    QPointer<PartsListPage> self(this);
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
    form->setSaving(true);
    form->setError(std::nullopt);
    const QString code = form->codeField()->text().trimmed();
    const QString remark = form->remarkField()->text().trimmed();
    const QString unit = form->unitField()->text().trimmed();
    const std::optional<PartItem> part = form->part();
    const qint64 quantity = form->quantityField() ? readIntegerField(form->quantityField()->text()).value_or(0) : 0;
    InspectionActions& actions = m_ctx.store->read(inspectionActionsProvider);
    Store* store = m_ctx.store;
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
    if (failure) {
        if (dialogStillOpen(form))
            form->setError(*failure);
        co_return;
    }
    if (form)
        form->finish(true);
    store->invalidate(partsListProvider);
    store->invalidate(partStatsProvider);
    if (self)
        snack(done, ColorRole::Success);
}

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
    if (form)
        form->finish(true);
    store->invalidate(partsListProvider);
    store->invalidate(partStatsProvider);
    if (self)
        snack(done);
}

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
    if (!self || !yes || !*yes)
        co_return;
    Store* store = m_ctx.store;
    std::optional<QString> failure;
    try {
        co_await store->read(inspectionActionsProvider).deletePart(part.id);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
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

PartAdjustDialog* PartsListPage::openAdjust(const PartItem& part)
{
    auto* dialog = new PartAdjustDialog(part);
    QPointer<PartAdjustDialog> guard(dialog);
    connect(dialog->confirmButton(), &QPushButton::clicked, this, [this, guard] {
        if (!guard)
            return;
        // Checked and sent from the page: the set of parts in flight lives here.
        const qint64 amount = readIntegerField(guard->amountField()->text()).value_or(0);
        if (amount <= 0) {
            snack(QStringLiteral("请输入大于 0 的调整数量"));
            return;
        }
        const PartItem& p = guard->part();
        const qint64 delta = guard->isGain() ? amount : -amount;
        if (p.quantity + delta < 0) {
            snack(QStringLiteral("调整后库存不能为负（当前 %1）").arg(p.quantity));
            return;
        }
        if (m_inFlight.contains(p.id))
            return;
        m_inFlight.insert(p.id);
        const QString reason = guard->reasonField()->text().trimmed();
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
    if (dialog)
        dialog->finish(true);
    store->invalidate(partsListProvider);
    store->invalidate(partStatsProvider);
    if (page)
        page->snack(done, ColorRole::Success);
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

void PartsListPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_parts_list_page.cpp"
