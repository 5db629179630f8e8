/*
 * Shows a full-screen hazard board with four tabs fed from the store: three card lists and one
 * list of per-person duty counts. The board and the duty tab watch store providers; a change runs
 * a render method that turns the query's state into cards or rows, gives them to a list view's
 * model and picks progress, error, empty text or list. Rows are painted by delegates, so row
 * height, painting and the tap test have to share the same geometry helpers. A tap passes through
 * cardRect and tapRow to a tapped signal, which closes the board for a detail page or opens a
 * sheet.
 */
#include "pages/home/widgets/bulletin_board.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "core/spawn.h"
#include "providers/auth_provider.h"
#include "providers/hazard_provider.h"
#include "providers/safety_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/row_buttons.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/tab_row.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// The lists' outer spacing, and the cards in them.
constexpr int kBoardListPad = 10;
constexpr int kBoardCardGap = 8;
constexpr int kBoardCardPad = 10;
constexpr qreal kBoardCardRadius = 8;
constexpr int kBoardHeaderHeight = 20;
constexpr int kBoardLineGap = 2;
constexpr int kDutyPadX = 12;
constexpr int kDutyPadY = 10;
constexpr int kDutyLine = 22;

// Wrapping, height and painting take a line's font from here; if one of them chose its own, the
// drawn text would no longer fit the measured row.
QFont boardLineFont(const BulletinCard::Line& line)
{
    return appFont(line.px);
}

// Where row `row` puts its card: the list's spacing above the first one and at the sides.
QRect boardCardBox(const QRect& rowRect, int row, int cardHeight)
{
    // The rest of the row's height lies below the card, so a later card starts right at the top of
    // its row.
    const int top = rowRect.top() + (row == 0 ? kBoardListPad : 0);
    return QRect(rowRect.left() + kBoardListPad, top, rowRect.width() - 2 * kBoardListPad, cardHeight);
}

// The row's height beyond its card: the list's spacing above the first and below the last
// card, the gap under every other one.
int boardRowExtra(int row, int count)
{
    // With three cards the extras are 10 + 8 = 18, then 8, then 8 + 2 = 10; a lone card gets 10 +
    // 8 + 2 = 20. The last term tops the gap up to the full outer spacing.
    return (row == 0 ? kBoardListPad : 0) + kBoardCardGap + (row == count - 1 ? kBoardListPad - kBoardCardGap : 0);
}

// The card's lines as they are drawn at `textWidth`.
QList<QStringList> boardWrappedLines(const BulletinCard& card, int textWidth)
{
    QList<QStringList> out;
    for (const BulletinCard::Line& line : card.lines) {
        int width = textWidth;
        // The trailing text is drawn at the right in this same 10 px font, so its width plus an 8
        // px gap is taken off first. The narrower width holds for the whole entry, although the
        // trailing text stands beside its first row alone. On a very narrow card the width can
        // fall below zero, hence the floor of 1 further down.
        if (!line.trailing.isEmpty())
            width -= QFontMetrics(appFont(10)).horizontalAdvance(line.trailing) + 8;
        QStringList shown = wrapToLines(line.text, boardLineFont(line), std::max(1, width), line.maxLines);
        if (shown.isEmpty())
            shown << QString(); // an empty line still takes its place
        out << shown;
    }
    return out;
}

// Adds up the same steps that CardDelegate::paint walks through, so a change to one needs the same
// change in the other. Two single-row lines of 15 px give 10 + 20 + 4 + 15 + 2 + 15 + 10 = 76. The
// result depends on the width through the wrapping: callers must pass the width the card is drawn
// at.
int boardCardHeight(const BulletinCard& card, int cardWidth)
{
    const int textWidth = cardWidth - 2 * kBoardCardPad;
    int h = kBoardCardPad + kBoardHeaderHeight + 4;
    const QList<QStringList> wrapped = boardWrappedLines(card, textWidth);
    for (qsizetype i = 0; i < wrapped.size(); ++i) {
        const int lineHeight = QFontMetrics(boardLineFont(card.lines[i])).lineSpacing();
        // The 2 px gap separates entries; the wrapped rows within one entry follow each other
        // without it.
        h += int(wrapped[i].size()) * lineHeight + (i > 0 ? kBoardLineGap : 0);
    }
    return h + kBoardCardPad;
}

// A small tag: text 10 px semi-bold in its colour on 12 % of it, corners 3, 5 across and 1 high.
void paintBoardTag(QPainter* p, int left, int centreY, const QString& text, const PaletteColor& color)
{
    const QFont font = appFont(10, QFont::DemiBold);
    const QFontMetrics fm(font);
    // CardDelegate::paint works out this width as well, text plus 10, to reserve room beside the
    // number; the two must stay equal.
    const int width = fm.horizontalAdvance(text) + 10;
    const QRectF box(left, centreY - (fm.height() + 2) / 2.0, width, fm.height() + 2);
    QPainterPath path;
    path.addRoundedRect(box, 3, 3);
    p->fillPath(path, color.withOpacity(0.12).resolve());
    p->setFont(font);
    p->setPen(color.resolve());
    p->drawText(box, Qt::AlignCenter, text);
}

} // namespace

// ---- cards -------------------------------------------------------------------------------------

BulletinCard BulletinCard::ofHazard(const Hazard& hazard)
{
    BulletinCard card;
    card.id = hazard.id;
    card.number = hazard.hazardNo;
    card.tag = hazard.severity;
    card.tagColor = hazardSeverityColor(hazard.severity);
    card.status = hazard.statusLabel();
    // A hazard without a location still gets a first line with a placeholder, while one without a
    // deadline gets no deadline line, so its card is shorter.
    card.lines << Line{.text = hazard.location.isEmpty() ? QStringLiteral("未指定") : hazard.location}
               << Line{.text = hazard.description, .maxLines = 2};
    if (!hazard.deadline.isEmpty())
        card.lines << Line{.text = QStringLiteral("期限: ") + hazard.deadline, .px = 10};
    return card;
}

BulletinCard BulletinCard::ofNotice(const Assessment& notice)
{
    BulletinCard card;
    card.id = notice.id;
    card.number = notice.assessNo;
    card.tag = assessmentTypeLabel(notice.assessType);
    card.tagColor = assessmentTypeColor(notice.assessType);
    // No status is set, which leaves the whole header to the number and the tag. A missing target
    // name becomes an empty text; boardWrappedLines still gives it one blank row, and the date is
    // drawn on that row.
    card.lines << Line{.text = notice.title, .px = 12, .color = ColorRole::Text, .maxLines = 2}
               << Line{.text = notice.targetName.value_or(QString()),
                       .trailing = TimeFmt::displayUtcDate(notice.createdAt)};
    return card;
}

QString BulletinCard::spokenText() const
{
    QStringList parts{number, tag, status};
    for (const Line& line : lines)
        parts << line.text << line.trailing;
    // A null QString equals an empty one, so this drops both kinds: a card without status or
    // trailing texts is read without stray commas.
    parts.removeAll(QString());
    return parts.join(QStringLiteral("，"));
}

namespace bulletin_board_detail {

// The rows of one of the board's lists: display text and what screen readers get.
template<class T>
class BoardModel : public QAbstractListModel {
public:
    using Text = QString (*)(const T&);
    // Both functions are plain pointers without captured state, so a text can depend on the item
    // alone. They run on each request for their role; nothing is cached.
    BoardModel(Text display, Text spoken, QObject* parent)
        : QAbstractListModel(parent), m_display(display), m_spoken(spoken)
    {
    }

    // Replaces the whole list as a model reset. Views then drop their layout and ask for the row
    // sizes again, which the cards need because their heights follow their text. Changing m_items
    // outside the begin and end calls would leave a view with indexes into the old list.
    void setItems(const QList<T>& items)
    {
        beginResetModel();
        m_items = items;
        endResetModel();
    }
    // The reference follows the model: setItems replaces what it refers to, so hold it just for
    // the length of a paint or a lookup.
    const QList<T>& items() const { return m_items; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        // The delegates draw straight from items() and do not ask for this text; the item view
        // uses it for type-ahead search.
        if (role == Qt::DisplayRole)
            return m_display(m_items[index.row()]);
        if (role == Qt::AccessibleTextRole)
            return m_spoken(m_items[index.row()]);
        return {};
    }

private:
    Text m_display;
    Text m_spoken;
    QList<T> m_items;
};

using CardModel = BoardModel<BulletinCard>;
using DutyModel = BoardModel<DutyRow>;
using DetailModel = BoardModel<Hazard>;

QString cardNumber(const BulletinCard& card) { return card.number; }
QString cardSpoken(const BulletinCard& card) { return card.spokenText(); }
QString dutyName(const DutyRow& row) { return row.name; }
QString detailTitle(const Hazard& hazard) { return hazard.description; }
QString detailSpoken(const Hazard& hazard) { return hazard.description + QStringLiteral("，") + DutyStats::detailLine(hazard); }

// Paints one card per row from the model's items. View and model are kept as bare pointers: the
// delegate and the model are both children of that view, so they share its lifetime.
class CardDelegate : public QStyledItemDelegate {
public:
    CardDelegate(BulletinCardView* view, CardModel* model) : QStyledItemDelegate(view), m_view(view), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Rows fill the viewport, so this is the width paint later finds in option.rect. Measuring
        // at another width would wrap the text differently and cut the card or leave a hole under
        // it.
        const int width = m_view->viewport()->width();
        const int count = m_model->rowCount();
        const BulletinCard& card = m_model->items()[index.row()];
        return QSize(width, boardCardHeight(card, width - 2 * kBoardListPad) + boardRowExtra(index.row(), count));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const BulletinCard& card = m_model->items()[index.row()];
        const int cardWidth = option.rect.width() - 2 * kBoardListPad;
        // The row's rectangle also holds the spacing around the card, so the height is worked out
        // again here instead of using option.rect's own.
        const QRect box = boardCardBox(option.rect, index.row(), boardCardHeight(card, cardWidth));
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        AppStyles::paint(*p, QRectF(box), AppStyles::card({.radius = kBoardCardRadius}));
        paintCurrentRowRing(*p, option, QRectF(box), kBoardCardRadius);

        const QRect inner = box.adjusted(kBoardCardPad, kBoardCardPad, -kBoardCardPad, -kBoardCardPad);
        // First line: the number takes what the tag and the status leave.
        const QRect header(inner.left(), inner.top(), inner.width(), kBoardHeaderHeight);
        // QRect::right() is the last pixel inside, so one is added to make this the edge just past
        // the free space. It moves left as parts are placed.
        int right = header.right() + 1;
        if (!card.status.isEmpty()) {
            const QFont statusFont = appFont(11);
            // A long status may take a third of the line at most. With 300 px inside, it gets up
            // to 100, and the number and the tag must end at 300 - 100 - 8 = 192.
            const int width = std::min(QFontMetrics(statusFont).horizontalAdvance(card.status), inner.width() / 3);
            p->setFont(statusFont);
            p->setPen(AppColors::text2());
            // The rectangle and the elision both get one pixel more than measured, so a text that
            // just fits is not shortened by rounding.
            p->drawText(QRect(right - width - 1, header.top(), width + 1, header.height()), Qt::AlignRight | Qt::AlignVCenter,
                        QFontMetrics(statusFont).elidedText(card.status, Qt::ElideRight, width + 1));
            right -= width + 8;
        }
        const QFont numberFont = appFont(13, QFont::DemiBold);
        const QFontMetrics numberMetrics(numberFont);
        const int tagWidth = QFontMetrics(appFont(10, QFont::DemiBold)).horizontalAdvance(card.tag) + 10;
        // Continuing with 192 px free, a tag 34 wide leaves the number 192 - (34 + 6) = 152; a
        // shorter number takes just its own width. The floor of 0 covers a line too narrow for the
        // tag, where the difference turns negative.
        const int numberWidth = std::max(0, std::min(numberMetrics.horizontalAdvance(card.number) + 1,
                                                     right - header.left() - (card.tag.isEmpty() ? 0 : tagWidth + 6)));
        p->setFont(numberFont);
        p->setPen(AppColors::text());
        p->drawText(QRect(header.left(), header.top(), numberWidth, header.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    numberMetrics.elidedText(card.number, Qt::ElideRight, numberWidth));
        // The tag follows the number directly instead of standing at the right edge, and the 6 px
        // gap goes away when the number got no room. The centre of a 20 px QRect rounds down to
        // its tenth pixel row, 9 below the top; adding 1 gives the true middle, 10.
        if (!card.tag.isEmpty())
            paintBoardTag(p, header.left() + numberWidth + (numberWidth > 0 ? 6 : 0), header.center().y() + 1, card.tag,
                          card.tagColor);

        // Here too bottom() is the last pixel inside, hence the 1; the 4 is the space under the
        // header that boardCardHeight counts.
        int y = header.bottom() + 1 + 4;
        const QList<QStringList> wrapped = boardWrappedLines(card, inner.width());
        for (qsizetype i = 0; i < wrapped.size(); ++i) {
            const BulletinCard::Line& line = card.lines[i];
            const QFont font = boardLineFont(line);
            const int lineHeight = QFontMetrics(font).lineSpacing();
            if (i > 0)
                y += kBoardLineGap;
            // Drawn before y moves on, so the trailing text sits on the entry's first row, in the
            // space boardWrappedLines kept free there.
            if (!line.trailing.isEmpty()) {
                p->setFont(appFont(10));
                p->setPen(AppColors::text2());
                p->drawText(QRect(inner.left(), y, inner.width(), lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                            line.trailing);
            }
            p->setFont(font);
            p->setPen(AppColors::color(line.color));
            for (const QString& text : wrapped[i]) {
                p->drawText(QRect(inner.left(), y, inner.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
                y += lineHeight;
            }
        }
        p->restore();
    }

private:
    BulletinCardView* m_view;
    CardModel* m_model;
};

} // namespace bulletin_board_detail

using namespace bulletin_board_detail;

BulletinListView::BulletinListView(QWidget* parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the view is resized. Card heights depend on the wrapping width,
    // so the size hints have to be asked for anew.
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // An index covers its whole row, including the spacing around the card, so the release point
    // is tested against the card itself. cardRect and tapRow come from the subclass; they are
    // reached from the signal, after construction is over.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && cardRect(index.row()).contains(m_releasePos))
            tapRow(index.row());
    });
}

// Gives the rows no buttons of their own, so a press through RowButtons means the row as a whole.
// That way goes straight to tapRow, without the position test mouse clicks get. Both subclasses
// call this last, when model and delegate are set.
void BulletinListView::attachRows()
{
    RowButtons::Hooks hooks;
    hooks.buttons = [](int) { return QList<RowButton>{}; };
    hooks.click = [this](int row) { tapRow(row); };
    RowButtons::attach(this, std::move(hooks));
}

void BulletinListView::mouseReleaseEvent(QMouseEvent* e)
{
    // clicked() comes from the base class: where it was, so the gaps between cards open nothing.
    m_releasePos = e->position().toPoint();
    // The base class emits clicked() from inside this call, so the position must be stored before
    // it; otherwise the test would use the previous release.
    QListView::mouseReleaseEvent(e);
}

BulletinCardView::BulletinCardView(QWidget* parent) : BulletinListView(parent)
{
    // setModel does not take ownership, so the view is made the model's parent.
    auto* model = new CardModel(&cardNumber, &cardSpoken, this);
    setModel(model);
    setItemDelegate(new CardDelegate(this, model));
    attachRows();
}

// Expects a row that exists: the index is not checked here.
void BulletinCardView::tapRow(int row)
{
    Q_EMIT tapped(cards()[row].id);
}

void BulletinCardView::setCards(const QList<BulletinCard>& cards)
{
    static_cast<CardModel*>(model())->setItems(cards);
}

const QList<BulletinCard>& BulletinCardView::cards() const
{
    // The cast relies on the constructor's CardModel staying in place; another model set on this
    // view would make it invalid.
    return static_cast<const CardModel*>(model())->items();
}

// Gives the card's place in viewport coordinates, the same ones the release point is in, with
// scrolling already counted by visualRect. A row out of range gives an empty rectangle, which
// contains no point, so such a click opens nothing.
QRect BulletinCardView::cardRect(int row) const
{
    if (row < 0 || row >= cards().size())
        return {};
    const QRect rowRect = visualRect(model()->index(row, 0));
    return boardCardBox(rowRect, row, boardCardHeight(cards()[row], rowRect.width() - 2 * kBoardListPad));
}

// ---- duty rows ---------------------------------------------------------------------------------

namespace bulletin_board_detail {

// One line between two paddings, 10 + 22 + 10 = 42. Names and counts do not wrap, so the width
// plays no part.
int dutyCardHeight() { return kDutyPadY + kDutyLine + kDutyPadY; }

// The three counts at the right of a row, right to left, each with its label.
struct DutyCount {
    QString text;
    ColorRole color;
};

// Listed in reading order. Painting and the spoken text both use these strings, so what is read
// aloud matches what is drawn.
QList<DutyCount> dutyCounts(const DutyRow& row)
{
    return {{QStringLiteral("上报 %1").arg(row.reported), ColorRole::Gold},
            {QStringLiteral("已闭环 %1").arg(row.closed), ColorRole::Success},
            {QStringLiteral("整改 %1").arg(row.rectify), ColorRole::Info}};
}

class DutyDelegate : public QStyledItemDelegate {
public:
    DutyDelegate(DutyRowView* view, DutyModel* model) : QStyledItemDelegate(view), m_view(view), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The extra spacing depends on the row's place in the list, so the first and last rows are
        // taller than the ones between.
        return QSize(m_view->viewport()->width(), dutyCardHeight() + boardRowExtra(index.row(), m_model->rowCount()));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const DutyRow& row = m_model->items()[index.row()];
        const QRect box = boardCardBox(option.rect, index.row(), dutyCardHeight());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        AppStyles::paint(*p, QRectF(box), AppStyles::card());
        paintCurrentRowRing(*p, option, QRectF(box), 10);

        const QRect line = box.adjusted(kDutyPadX, kDutyPadY, -kDutyPadX, -kDutyPadY);
        // Again the edge just past the free space, filled from the right. On a 300 px line the
        // arrow and its gap take 22, so the counts end at 278; a count 40 wide puts the next one's
        // end at 278 - 40 - 10 = 228.
        int right = line.right() + 1;
        AppIcons::paint(*p, QRectF(right - 18, line.center().y() - 8.5, 18, 18), QStringLiteral("chevron_right"),
                        AppColors::text2());
        right -= 18 + 4;
        const QFont countFont = appFont(12);
        const QFontMetrics countMetrics(countFont);
        p->setFont(countFont);
        QList<DutyCount> counts = dutyCounts(row);
        // Placing from the right needs the last count first; without the reversal the row would
        // read backwards.
        std::reverse(counts.begin(), counts.end());
        for (const DutyCount& c : counts) {
            const int width = countMetrics.horizontalAdvance(c.text);
            p->setPen(AppColors::color(c.color));
            p->drawText(QRect(right - width - 1, line.top(), width + 1, line.height()), Qt::AlignRight | Qt::AlignVCenter,
                        c.text);
            right -= width + 10;
        }
        const QFont nameFont = appFont(14, QFont::DemiBold);
        // The name comes last because it gets what the counts leave and is elided to that. When
        // they use up the line the width stops at 0 instead of going negative.
        const int nameWidth = std::max(0, right - line.left());
        p->setFont(nameFont);
        p->setPen(AppColors::text());
        p->drawText(QRect(line.left(), line.top(), nameWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(row.name, Qt::ElideRight, nameWidth));
        p->restore();
    }

private:
    DutyRowView* m_view;
    DutyModel* m_model;
};

} // namespace bulletin_board_detail

DutyRowView::DutyRowView(QWidget* parent) : BulletinListView(parent)
{
    auto* model = new DutyModel(&dutyName, &DutyRowView::spokenText, this);
    setModel(model);
    setItemDelegate(new DutyDelegate(this, model));
    attachRows();
}

void DutyRowView::tapRow(int row)
{
    // Sends the whole row, not just its id, because the detail sheet also needs the person's name
    // for its heading.
    Q_EMIT tapped(rows()[row]);
}

void DutyRowView::setRows(const QList<DutyRow>& rows)
{
    static_cast<DutyModel*>(model())->setItems(rows);
}

const QList<DutyRow>& DutyRowView::rows() const
{
    return static_cast<const DutyModel*>(model())->items();
}

QRect DutyRowView::cardRect(int row) const
{
    if (row < 0 || row >= rows().size())
        return {};
    // Unlike a bulletin card, the height is fixed, so the row's width is not needed to find the
    // card.
    return boardCardBox(visualRect(model()->index(row, 0)), row, dutyCardHeight());
}

QString DutyRowView::spokenText(const DutyRow& row)
{
    QStringList parts{row.name};
    for (const DutyCount& c : dutyCounts(row))
        parts << c.text;
    return parts.join(QStringLiteral("，"));
}


// ---- the detail sheet --------------------------------------------------------------------------

namespace bulletin_board_detail {

constexpr int kDetailRowPad = 8;

QFont detailTitleFont() { return appFont(13); }
QFont detailLineFont() { return appFont(11); }

// With lines of 17 and 14 px a row is 8 + 17 + 2 + 14 + 8 = 49. The delegate's size hint and the
// list's own hints use this one figure, so the list's wished height matches its rows.
int detailRowHeight()
{
    return kDetailRowPad + QFontMetrics(detailTitleFont()).lineSpacing() + 2 + QFontMetrics(detailLineFont()).lineSpacing()
           + kDetailRowPad;
}

class DetailDelegate : public QStyledItemDelegate {
public:
    DetailDelegate(DetailModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), detailRowHeight());
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Hazard& h = m_model->items()[index.row()];
        // The sheet's own margins line the rows up with the heading.
        const QRect area = option.rect.adjusted(0, kDetailRowPad, 0, -kDetailRowPad);
        const QFont title = detailTitleFont();
        const QFont line = detailLineFont();
        const int titleHeight = QFontMetrics(title).lineSpacing();
        p->save();
        p->setFont(title);
        p->setPen(AppColors::text());
        p->drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(title).elidedText(h.description, Qt::ElideRight, area.width()));
        p->setFont(line);
        p->setPen(AppColors::text2());
        p->drawText(QRect(area.left(), area.top() + titleHeight + 2, area.width(), QFontMetrics(line).lineSpacing()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(line).elidedText(DutyStats::detailLine(h), Qt::ElideRight, area.width()));
        p->restore();
    }

private:
    DetailModel* m_model;
};

// As tall as its rows; within a sheet that the window cuts short, it scrolls.
class DetailList : public QListView {
public:
    DetailList(const QList<Hazard>& hazards, QWidget* parent) : QListView(parent)
    {
        setObjectName(QStringLiteral("dutyDetailList"));
        // The sheet gives it the keys: a screen reader says what the list is.
        setAccessibleName(QStringLiteral("隐患明细"));
        auto* model = new DetailModel(&detailTitle, &detailSpoken, this);
        // The model keeps its own list, so an open sheet goes on showing the hazards it was opened
        // with, even when the store's list changes.
        model->setItems(hazards);
        setModel(model);
        setItemDelegate(new DetailDelegate(model, this));
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::NoSelection);
        // Both texts are elided to a single line, so the rows share one height and the view can
        // measure one for the rest.
        setUniformItemSizes(true);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return QSize(320, model()->rowCount() * detailRowHeight()); }
    // The layout may shrink the list to two rows, beyond which it scrolls: with rows of 49 px the
    // floor is 98, for a single hazard 49, and for none 0.
    QSize minimumSizeHint() const override
    {
        return QSize(0, std::min(model()->rowCount(), 2) * detailRowHeight());
    }
};

class DutyDetailSheet : public BottomSheet {
public:
    // Expects hazards already narrowed to this person and range: the heading states their number
    // and the list shows them as given.
    DutyDetailSheet(const DutyRow& row, DutyRange range, const QList<Hazard>& hazards)
    {
        setObjectName(QStringLiteral("dutyDetailSheet"));
        const QString heading = DutyStats::detailHeading(row.name, range, hazards.size());
        setTitle(heading);
        auto* label = roleLabel(heading, 14, "text", panel(), QFont::DemiBold);
        label->setObjectName(QStringLiteral("dutyDetailHeading"));
        label->setWordWrap(true);
        label->setContentsMargins(0, 8, 0, 2);
        body()->addWidget(label);
        // The stretch hands the list the sheet's spare height, while the heading keeps its own.
        body()->addWidget(new DetailList(hazards, panel()), 1);
    }
};

} // namespace bulletin_board_detail

// ---- the "履职" tab ----------------------------------------------------------------------------

DutyStatsTab::DutyStatsTab(Store* store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("dutyStatsTab"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* controls = new QWidget(this);
    auto* line = new QHBoxLayout(controls);
    line->setContentsMargins(12, 10, 12, 4);
    line->setSpacing(8);
    m_ranges = new ChipRow(DutyStats::rangeLabels(), controls);
    m_ranges->setObjectName(QStringLiteral("dutyRangeChips"));
    m_ranges->setAccessibleName(QStringLiteral("统计周期"));
    for (int i = 0; i < m_ranges->labels().size(); ++i)
        m_ranges->chip(i)->setObjectName(QStringLiteral("dutyRange_%1").arg(i));
    line->addWidget(m_ranges, 0, Qt::AlignVCenter);
    line->addStretch(1);
    m_persons = new QComboBox(controls);
    m_persons->setObjectName(QStringLiteral("dutyPersonFilter"));
    m_persons->setProperty("bare", true);
    m_persons->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_persons->setFont(appFont(12));
    line->addWidget(m_persons, 0, Qt::AlignVCenter);
    addUnseenLabel(m_persons, QStringLiteral("人员"));
    col->addWidget(controls);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    col->addWidget(divider);

    m_stack = new QStackedWidget;
    m_view = new DutyRowView(m_stack);
    m_view->setObjectName(QStringLiteral("dutyRows"));
    m_view->setAccessibleName(QStringLiteral("履职"));
    m_empty = roleLabel(QStringLiteral("该周期暂无人上报隐患"), 13, "text2", m_stack);
    m_empty->setObjectName(QStringLiteral("dutyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    m_body = new AsyncView(m_stack, this);
    m_body->setObjectName(QStringLiteral("dutyBody"));
    col->addWidget(m_body, 1);

    connect(m_ranges, &ChipRow::currentChanged, this, &DutyStatsTab::chooseRange);
    // activated comes from the user's choice alone. An index change signal would also fire for the
    // index fillPersons sets, and lead back into render.
    connect(m_persons, &QComboBox::activated, this, &DutyStatsTab::choosePerson);
    connect(m_view, &DutyRowView::tapped, this, &DutyStatsTab::showDetail);
    // Without a store the tab still builds its controls but never gets data, as render and
    // showDetail return at once.
    if (m_store) {
        m_store->watch(hazardListProvider(std::nullopt), this, [this] { render(); });
        m_store->watch(allUsersProvider, this, [this] { render(); });
    }
    // Shows what the store holds now, without waiting for a change to be reported.
    render();
}

void DutyStatsTab::chooseRange(int index)
{
    // The chip's index is the enum value, so the labels must stay in DutyRange's order. The clamp
    // turns an index of -1, meaning no chip, into the first range.
    m_range = static_cast<DutyRange>(std::clamp(index, 0, 2));
    render();
}

void DutyStatsTab::choosePerson(int index)
{
    // The first entry, for all persons, is added without data, so its QVariant is invalid and
    // clears the filter.
    const QVariant id = m_persons->itemData(index);
    if (id.isValid()) {
        m_person = id.toLongLong();
        // The name is kept beside the id because later rows may not include this person, and
        // fillPersons then has no other source for it.
        m_personName = m_persons->itemText(index);
    } else {
        m_person.reset();
        m_personName.clear();
    }
    render();
}

// Rebuilds the tab from the store and the two choices, m_range and m_person. While loading or
// after a failure it returns early and leaves both as they are, so they apply again once data
// arrives.
void DutyStatsTab::render()
{
    if (!m_store)
        return;
    const QueryState<QList<Hazard>>& hazards = m_store->read(hazardListProvider(std::nullopt));
    // Tested before the plain error, so that a retry after a failure shows progress and not the
    // old message.
    if (hazards.isLoading() || (hazards.hasError() && hazards.isReloading())) {
        m_body->showLoading();
        return;
    }
    if (hazards.hasError()) {
        m_body->showError(QStringLiteral("加载失败"), false);
        return;
    }
    // Loading or failed, the person list counts as empty: the hazards then name the persons.
    const QueryState<QList<PersonChoice>>& users = m_store->read(allUsersProvider);
    const QList<DutyRow> rows =
        DutyStats::rows(hazards.value(), users.hasValue() ? users.value() : QList<PersonChoice>{}, m_range);
    // The box gets the unfiltered rows; filling it from the filtered ones would leave just the
    // chosen person to pick from.
    fillPersons(rows);
    const QList<DutyRow> shown = DutyStats::filtered(rows, m_person);
    m_view->setRows(shown);
    // The two widgets have different pointer types; the cast gives the conditional a common one.
    m_stack->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget*>(m_empty) : m_view);
    m_body->showData();
}

void DutyStatsTab::fillPersons(const QList<DutyRow>& rows)
{
    // Clearing and refilling moves the box's current index several times; the blocker keeps those
    // steps from its listeners.
    QSignalBlocker quiet(m_persons);
    m_persons->clear();
    m_persons->addItem(QStringLiteral("全部人员"));
    // Index 0 is the entry for all persons, so a match found below is at least 1. A 0 after the
    // loop with m_person set therefore means that the person is not among the rows.
    int current = 0;
    for (const DutyRow& r : rows) {
        m_persons->addItem(r.name, r.id);
        if (m_person && r.id == *m_person)
            current = m_persons->count() - 1;
    }
    // A chosen person whom the new rows leave out (another range, the person list arriving)
    // stays chosen and named, over the empty list, until another choice.
    if (m_person && current == 0) {
        m_persons->addItem(m_personName, *m_person);
        current = m_persons->count() - 1;
    }
    m_persons->setCurrentIndex(current);
    m_persons->setAccessibleDescription(m_persons->currentText());
}

// Reads the hazards again at the time of the tap and picks the person's reports for the current
// range. If the query has no value by then, no sheet opens.
void DutyStatsTab::showDetail(const DutyRow& row)
{
    if (!m_store)
        return;
    const QueryState<QList<Hazard>>& hazards = m_store->read(hazardListProvider(std::nullopt));
    if (!hazards.hasValue())
        return;
    spawn(this, showOverlay(this, new DutyDetailSheet(row, m_range, DutyStats::reportedBy(hazards.value(), row.id, m_range))));
}

// ---- the board ---------------------------------------------------------------------------------

namespace bulletin_board_detail {

// The round gold button with a plus, in the background colour, that starts a hazard report.
class PublishButton : public IconButton {
public:
    explicit PublishButton(QWidget* parent)
        : IconButton(QStringLiteral("add"), ColorRole::Bg, QStringLiteral("发布隐患"), 40, parent)
    {
        setObjectName(QStringLiteral("bulletinPublishButton"));
    }

protected:
    // Replaces the base class's painting altogether, so the focus ring and the pressed shade must
    // be drawn here too.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(hasFocus() ? QPen(AppColors::text(), 1.5) : Qt::NoPen);
        p.setBrush(isDown() ? AppColors::gold().darker(115) : AppColors::gold());
        // The pen straddles the outline, so the inset keeps the 1.5 px ring within the widget. A
        // 40 px button gets a circle 37 across.
        p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        AppIcons::paint(p, QRectF((width() - 24) / 2.0, (height() - 24) / 2.0, 24, 24), iconName(), iconColor());
    }
};

// Waits until the report page is closed, then has both lists fetched again. The board may be
// gone by then (the page's way home clears the stack): only the store is touched.
QCoro::Task<void> reportThenReload(QPointer<Router> router, QPointer<Store> store)
{
    // The guarded pointers come by value, so they live in the coroutine's own frame; references to
    // the board's members could dangle across the wait.
    if (!router)
        co_return;
    co_await router->pushForResult(QStringLiteral("/hazard/report"));
    // The store too can go away during the wait, so it is checked again after it.
    if (!store)
        co_return;
    // Runs whatever the page returned: its result is not looked at, so closing it without a report
    // also reloads the lists.
    store->invalidate(hazardListProvider(std::nullopt));
    store->invalidate(approvedAssessmentsProvider);
}

} // namespace bulletin_board_detail

// One list tab: progress, "加载失败", the empty text, or the cards.
class BulletinCardTab : public QWidget {
public:
    BulletinCardTab(const QString& name, const QString& emptyText, QWidget* parent) : QWidget(parent)
    {
        // The name is the common start of the object names: "bulletinHazard" gives
        // bulletinHazardTab, bulletinHazardList, bulletinHazardEmpty and bulletinHazardView.
        setObjectName(name + QStringLiteral("Tab"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        m_stack = new QStackedWidget;
        m_list = new BulletinCardView(m_stack);
        m_list->setObjectName(name + QStringLiteral("List"));
        m_empty = roleLabel(emptyText, 13, "text2", m_stack);
        m_empty->setObjectName(name + QStringLiteral("Empty"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_stack->addWidget(m_list);
        m_stack->addWidget(m_empty);
        m_view = new AsyncView(m_stack, this);
        m_view->setObjectName(name + QStringLiteral("View"));
        col->addWidget(m_view);
    }

    BulletinCardView* list() const { return m_list; }

    // Turns the state of a query into what the tab shows; the converter is called just when there
    // is a value. Callers must name T themselves, because it cannot be deduced from a lambda
    // passed as a std::function.
    template<class T>
    void render(const QueryState<QList<T>>& q, const std::function<QList<BulletinCard>(const QList<T>&)>& cards)
    {
        if (q.isLoading() || (q.hasError() && q.isReloading())) {
            m_view->showLoading();
        } else if (q.hasError()) {
            m_view->showError(QStringLiteral("加载失败"), false);
        } else {
            const QList<BulletinCard> shown = cards(q.value());
            m_list->setCards(shown);
            // Decided on the converted cards, not the query's list, so a converter that filters
            // everything out leads to the empty text.
            m_stack->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
            m_view->showData();
        }
    }

private:
    AsyncView* m_view;
    QStackedWidget* m_stack;
    BulletinCardView* m_list;
    QLabel* m_empty;
};

BulletinBoard::BulletinBoard(const PageContext& ctx, QWidget* parent)
    : FullScreenDialog(QStringLiteral("隐患通报公示板"), parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("bulletinBoard"));
    // A board to read: Enter presses only what has the keys, never 发布 by itself.
    setNoDefaultButton();
    m_publish = new PublishButton(this);
    setAction(m_publish);
    connect(m_publish, &QAbstractButton::clicked, this, [this] {
        // Hands over the router and the store instead of the board, so the coroutine can finish
        // after the board is gone.
        spawn(this, reportThenReload(m_ctx.router, m_ctx.store));
    });

    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    m_tabs = new TabRow({QStringLiteral("隐患"), QStringLiteral("通报"), QStringLiteral("已闭环"), QStringLiteral("履职")});
    m_tabs->setObjectName(QStringLiteral("bulletinTabs"));
    m_tabs->setProperty("bg", QStringLiteral("surface"));
    m_tabs->setAttribute(Qt::WA_StyledBackground);
    // One name for each tab label above, in the same order. The loop runs to the tab count, so a
    // new tab needs its name here or the array is read past its end.
    const char* tabNames[] = {"bulletinTabHazards", "bulletinTabNotices", "bulletinTabClosed", "bulletinTabDuty"};
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->tab(i)->setObjectName(QString::fromLatin1(tabNames[i]));
    body()->addWidget(m_tabs);

    m_pages = new QStackedWidget;
    m_hazards = new BulletinCardTab(QStringLiteral("bulletinHazard"), QStringLiteral("暂无记录"), m_pages);
    m_notices = new BulletinCardTab(QStringLiteral("bulletinNotice"), QStringLiteral("暂无通报记录"), m_pages);
    m_closed = new BulletinCardTab(QStringLiteral("bulletinClosed"), QStringLiteral("暂无记录"), m_pages);
    m_duty = new DutyStatsTab(m_ctx.store, m_pages);
    m_hazards->list()->setAccessibleName(QStringLiteral("隐患"));
    m_notices->list()->setAccessibleName(QStringLiteral("通报"));
    m_closed->list()->setAccessibleName(QStringLiteral("已闭环"));
    // The pages go in by the order of the tab labels, since the tab's index is used directly as
    // the page's index.
    for (QWidget* page : {static_cast<QWidget*>(m_hazards), static_cast<QWidget*>(m_notices),
                          static_cast<QWidget*>(m_closed), static_cast<QWidget*>(m_duty)})
        m_pages->addWidget(page);
    body()->addWidget(m_pages, 1);
    connect(m_tabs, &TabRow::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // Shared by the open and closed lists, whose ids are both hazard ids. Notices carry assessment
    // ids and need a route of their own.
    const auto hazardDetail = [this](qint64 id) { openRecord(QStringLiteral("/hazard/detail/%1").arg(id)); };
    connect(m_hazards->list(), &BulletinCardView::tapped, this, hazardDetail);
    connect(m_closed->list(), &BulletinCardView::tapped, this, hazardDetail);
    connect(m_notices->list(), &BulletinCardView::tapped, this,
            [this](qint64 id) { openRecord(QStringLiteral("/safety/assessment/detail/%1").arg(id)); });

    // The duty tab has its own watches, so three are enough here: hazards for two tabs, notices,
    // and the sign-in state for the publish button.
    if (m_ctx.store) {
        m_ctx.store->watch(hazardListProvider(std::nullopt), this, [this] { renderHazards(); });
        m_ctx.store->watch(approvedAssessmentsProvider, this, [this] { renderNotices(); });
        m_ctx.store->watch(authProvider, this, [this] { renderPublish(); });
    }
    renderHazards();
    renderNotices();
    renderPublish();
}

int BulletinBoard::currentTab() const { return m_tabs->currentIndex(); }

// One query feeds two tabs, so they load, fail and refresh together.
void BulletinBoard::renderHazards()
{
    if (!m_ctx.store)
        return;
    const QueryState<QList<Hazard>>& q = m_ctx.store->read(hazardListProvider(std::nullopt));
    m_hazards->render<Hazard>(q, [](const QList<Hazard>& hazards) {
        QList<BulletinCard> cards;
        cards.reserve(hazards.size());
        for (const Hazard& h : hazards)
            cards << BulletinCard::ofHazard(h);
        return cards;
    });
    m_closed->render<Hazard>(q, [](const QList<Hazard>& hazards) {
        QList<BulletinCard> cards;
        // The closed tab keeps the hazards whose status is "verified"; the first tab shows these
        // as well, among the others.
        for (const Hazard& h : hazards)
            if (h.status == u"verified")
                cards << BulletinCard::ofHazard(h);
        return cards;
    });
}

void BulletinBoard::renderNotices()
{
    if (!m_ctx.store)
        return;
    // No filter is applied here: the tab shows the provider's assessments in the order they come.
    m_notices->render<Assessment>(m_ctx.store->read(approvedAssessmentsProvider), [](const QList<Assessment>& notices) {
        QList<BulletinCard> cards;
        cards.reserve(notices.size());
        for (const Assessment& a : notices)
            cards << BulletinCard::ofNotice(a);
        return cards;
    });
}

void BulletinBoard::renderPublish()
{
    // Starts from hidden, so a missing store, a signed-out state or an absent user keeps the
    // button away. The user is tested before it is dereferenced; either of the two rights is then
    // enough.
    bool may = false;
    if (m_ctx.store) {
        const AuthState& auth = m_ctx.store->read(authProvider).state();
        may = auth.isLoggedIn && auth.user && (auth.user->canApprove() || auth.user->isSafetyOfficer());
    }
    m_publish->setVisible(may);
}

void BulletinBoard::openRecord(const QString& location)
{
    // Copied before dismiss(), and no member is used after it, so the push works even if closing
    // the board destroys it. Pushing comes second so that the new page does not open while the
    // board is still in place.
    QPointer<Router> router = m_ctx.router;
    dismiss();
    if (router)
        router->push(location);
}

#include "moc_bulletin_board.cpp"
