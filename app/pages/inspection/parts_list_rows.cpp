/*
 * Paints the catalogue's rows and the suggestion rows, and lays real buttons over the former. Both
 * delegates fetch a part from PartsModel by row number and paint its text themselves, while shared
 * helpers word the same facts for screen readers. PartRowsView knows the role and derives a part's
 * actions from it; those actions decide both the room kept free of text and the rectangles of the
 * buttons. A model reset, a new layout and a scroll each run placeButtons, which deals a pool of
 * buttons out to the rows in sight. A click leaves as actionRequested, with the part's id and the
 * button's label.
 */
#include "pages/inspection/parts_list_rows.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "pages/inspection/parts_list_rules.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/kit_accessibility.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// The card takes 72 of these 80 pixels, as partCardRect leaves 4 above and below it. The second
// text line ends 62 pixels down the card, so a third line would need a taller row.
constexpr int kPartRowHeight = 80;
constexpr int kPartSide = 12;      // list margin at both sides
constexpr int kPartPad = 14;       // inside a row's card
// The button width and gap count twice: actionsWidth keeps text out of that room and buttonRects
// fills it. Both must go on using the same numbers, or text runs under the buttons.
constexpr int kPartButtonW = 56;
constexpr int kPartButtonH = 32;
constexpr int kPartButtonGap = 6;

// Painting, buttonRects and setPulse all start from this rectangle, which keeps the icon, the
// buttons and the repainted patch on the same card.
QRect partCardRect(const QRect& row) { return row.adjusted(kPartSide, 4, -kPartSide, -4); }

// With 3 in stock, a threshold of 5 and no unit set this reads "库存：3/5 个".
QString partStockText(const PartItem& p)
{
    return QStringLiteral("库存：") + QString::number(p.quantity) + QLatin1Char('/') + QString::number(p.threshold)
           + QLatin1Char(' ') + partUnitText(p.unit);
}

// Two decimals, so 12.5 ends in ¥12.50. A price of zero is still a price; only an unset one gives
// the empty string.
QString partPriceText(const PartItem& p)
{
    return p.unitPrice ? QStringLiteral("档案单价：¥") + QString::number(*p.unitPrice, 'f', 2) : QString();
}

// Decides the icon, the border, the pulse and the spoken warning alike. A disabled part never
// warns, though its stock figure is still painted in the danger colour when low.
bool partWarns(const PartItem& p) { return !p.isDisabled() && p.isLowStock(); }

// Keeps the painted order from name to remark and puts the warning icon into words. An absent or
// empty code or remark is left out, so no empty item stands between two commas.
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

// Quantity and unit without the threshold, such as "3个"; painted at the row's right end and spoken
// by data().
QString suggestionStock(const PartItem& p) { return QString::number(p.quantity) + partUnitText(p.unit); }

// A tag at (x, centre y): text in the colour on a faint fill; answers its width.
int paintPartTag(QPainter& p, int x, int centerY, const QString& text, const QColor& color)
{
    const QFont f = appFont(11);
    // Six pixels of padding on each side: a text 33 wide makes a tag 45 wide. Pen, brush and font
    // stay changed afterwards, so a caller that paints on must set its own.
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

// Paints one catalogue card and leaves its right end bare. The buttons there are child widgets of
// the viewport, placed by PartRowsView.
class PartRowDelegate : public QStyledItemDelegate {
public:
    explicit PartRowDelegate(PartRowsView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The height must not depend on the part, because the view is set to uniform item sizes
        // and takes one row's size for all.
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
        // The right limit for text. In a viewport 360 wide the card's inner edge is at 334; a
        // manager's two buttons reserve 2 * 62 + 8 = 132, so text stops at 202 and the first
        // button starts at 216.
        const int right = inner.right() + 1 - m_view->actionsWidth(part);
        if (warns) {
            // Only the icon fades. Opacity goes back to 1 at once, or the texts painted after it
            // would pulse as well and be left half faded, since setPulse repaints just the icon's
            // patch.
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
        // In a narrow view the limit can lie left of x; the floor of 0 keeps a negative width out
        // of the eliding and the rectangle.
        const int roomName = std::max(0, right - x - 8);
        const QString name = nameMetrics.elidedText(part.partName, Qt::ElideRight, roomName);
        p->setFont(nameFont);
        p->setPen(part.isDisabled() ? text2 : AppColors::text());
        p->drawText(QRect(x, line1, roomName, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
        // Advances by the elided name's width, so the code follows right after what is really
        // shown. A name that fills its room leaves the code little or nothing.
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
        // Advances by the full width, even when the stock text was elided. A text that did not fit
        // thus pushes x past the limit, and the price and remark below are skipped instead of
        // painted over it.
        x += sm.horizontalAdvance(stock) + 12;
        p->setPen(text2);
        if (part.unitPrice && x < right) {
            const QString price = partPriceText(part);
            p->drawText(QRect(x, line2, right - x, 20), Qt::AlignLeft | Qt::AlignVCenter,
                        sm.elidedText(price, Qt::ElideRight, right - x));
            x += sm.horizontalAdvance(price) + 12;
        }
        const QString remark = part.remark.value_or(QString());
        // The divider takes 8 of these 20 pixels, which leaves the remark more than 12 or drops it
        // together with its divider.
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

// Paints one suggestion from the model given, whose query decides the highlighting. That has to be
// the model the view shows, since parts are looked up by the view's row numbers.
class PartSuggestionDelegate : public QStyledItemDelegate {
public:
    explicit PartSuggestionDelegate(QListView* view, PartsModel* model)
        : QStyledItemDelegate(view), m_view(view), m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_view->viewport()->width(), kPartSuggestionRow);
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
        // Twelve pixels stay free between name and stock. In a row 300 wide with a stock text of
        // 30, the stock starts at 257 and the name has 205 pixels from 40, ending at 245.
        const int room = std::max(0, r.right() - 24 - stockW - left);
        const QString code = part.partCode.value_or(QString());
        // Without a code the name is centred, 16 pixels down a row of 52. With one it moves up to
        // 7 and the code takes the line from 29 to 47.
        const int nameTop = code.isEmpty() ? r.top() + (r.height() - 20) / 2 : r.top() + 7;
        const PartNameHighlight h = highlightPartName(part.partName, m_model->query());
        const QFont plain = appFont(14);
        QFont bold = appFont(14, QFont::Bold);
        int x = left;
        // Paints the pieces of the name one after another: each starts where the last one ended,
        // is elided to the room left, and is skipped once none is left. The calls must therefore
        // come in reading order.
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
        // Initials are there only when the query was not found in the name itself, so they hint at
        // a match by pinyin; a match by code alone brings them up too.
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

} // namespace

// The view becomes the delegate's parent and deletes it. The caller still has to set it on the
// view.
QStyledItemDelegate* newPartSuggestionDelegate(QListView* view, PartsModel* model)
{
    return new PartSuggestionDelegate(view, model);
}

// ---- models and views ---------------------------------------------------------------------------

void PartsModel::setParts(const QList<PartItem>& parts)
{
    // A full reset drops the view's current row and, in the catalogue, triggers placeButtons
    // through modelReset. References from part() do not outlive it.
    beginResetModel();
    m_parts = parts;
    endResetModel();
}

int PartsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_parts.size()); }

// Answers only the name and the accessible text; the delegates read everything else from the part
// itself.
QVariant PartsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_parts.size())
        return {};
    const PartItem& p = m_parts[index.row()];
    if (role == Qt::DisplayRole)
        return p.partName;
    if (role == Qt::AccessibleTextRole) {
        // A suggestion shows no threshold, price or remark, so its spoken text has none either.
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
    // Connected after setModel, so the view's own handling of the reset runs first and the buttons
    // are placed by the new rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, &PartRowsView::placeButtons);
    // The row takes no click of its own; a driver's Enter asks for the part.
    RowButtons::Hooks hooks;
    // Answered from the rectangles and not from the pool, so a row has its buttons here even while
    // no widget lies over it.
    hooks.buttons = [this](int row) {
        QList<RowButton> out;
        for (const auto& [action, rect] : buttonRects(row))
            out << RowButton{action, rect};
        return out;
    };
    // Ends in the same signal as a click on a pooled button, so listeners need not tell the two
    // apart.
    hooks.press = [this](int row, const QString& action) { Q_EMIT actionRequested(m_model->part(row).id, action); };
    hooks.defaultButton = [this](int) { return m_role == Role::Driver ? QStringLiteral("领用") : QString(); };
    RowButtons::attach(this, std::move(hooks));
}

void PartRowsView::setParts(const QList<PartItem>& parts, Role role)
{
    // The role must be set first: the model's reset places the buttons at once and asks
    // actionsFor, which would otherwise still answer for the old role.
    m_role = role;
    m_model->setParts(parts);
}

// The labels double as action names: they are emitted with actionRequested and compared in
// placeButtons and actionButton, so a changed label has to change everywhere. Their order is the
// order on screen, left to right. A driver gets nothing on a part that is disabled or out of
// stock.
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
    // Without actions nothing is reserved and the text may run to the card's inner edge.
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
    // The margin around the card belongs to the row, so the viewport's corner hits the first row
    // in sight. No row there means an empty list and nothing to repaint.
    const int first = indexAt(seen.topLeft()).row();
    if (first < 0)
        return;
    for (int row = first; row < m_model->rowCount(); ++row) {
        const QRect r = visualRect(m_model->index(row));
        if (r.top() > seen.bottom())
            break;
        if (warns(row)) {
            const QRect card = partCardRect(r);
            // The icon's 22-pixel square with one pixel more on each side, so its smoothed edges
            // are refreshed too. It has to follow the icon's place in the row delegate's paint.
            viewport()->update(QRect(card.left() + kPartPad - 1, card.center().y() - 12, 24, 24));
        }
    }
}

QPushButton* PartRowsView::actionButton(int row, const QString& text) const
{
    // Hidden pool buttons keep the row and text of their last use, so visibility is checked first.
    // Before the view itself is shown, no button counts as visible.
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
    // The gap added at the end cancels the one counted after the last button, so the buttons
    // finish on the inner edge. At 360 wide two buttons start at 216 and 278, and the second ends
    // at 334.
    int x = card.right() + 1 - kPartPad - int(actions.size()) * (kPartButtonW + kPartButtonGap) + kPartButtonGap;
    for (const QString& action : actions) {
        out.append({action, QRect(x, card.center().y() - kPartButtonH / 2, kPartButtonW, kPartButtonH)});
        x += kPartButtonW + kPartButtonGap;
    }
    return out;
}

// Deals the pool out afresh on each call, from the first row in sight downwards. The same widget
// may serve another row or action than before, so its text, name, look, row and place are all set
// again.
void PartRowsView::placeButtons()
{
    int used = 0;
    const QRect seen = viewport()->rect();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QRect rowRect = visualRect(m_model->index(row));
        if (rowRect.top() > seen.bottom())
            break;
        // Rows scrolled off above are passed over, while the first row below the viewport ends the
        // loop.
        if (!rowRect.intersects(seen))
            continue;
        for (const auto& [action, rect] : buttonRects(row)) {
            // A button below the edge of a row cut off there would take Tab unseen.
            if (!rect.intersects(seen))
                continue;
            // The pool grows to the largest number of buttons ever in sight at once and is never
            // cut back; the viewport owns the widgets.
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
            // An invalid QVariant removes the property, which returns a reused "编辑" button to the
            // default look. The style sheet does not notice a changed property by itself, hence
            // the unpolish and polish.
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
    // Leftover buttons must go out of sight, or they would stay clickable over rows they no longer
    // belong to.
    for (int i = used; i < m_pool.size(); ++i)
        m_pool[i]->hide();
}

void PartRowsView::updateGeometries()
{
    // The base comes first, so that scroll ranges fit the new size before the rectangles are
    // computed.
    QListView::updateGeometries();
    placeButtons();
}

void PartRowsView::scrollContentsBy(int dx, int dy)
{
    // After the base has scrolled, buttons pass from rows that left the viewport to rows that came
    // in.
    QListView::scrollContentsBy(dx, dy);
    placeButtons();
}

#include "moc_parts_list_rows.cpp"
