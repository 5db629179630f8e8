/*
 * Lets the user find a cost centre by typing and pick it from a list that opens under the field.
 * The field's text runs through filter() into the list's model, then updateList() sizes the box
 * and shows or hides it. m_showList holds whether the list is wanted: focus and typing set it,
 * while a pick, the close hook and losing the focus unset it. Clicks, keys and screen readers all
 * end in choose(), which writes the entry into the field and tells the callback.
 */
#include "widgets/cost_center_picker.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/suggestion_keys.h"
#include "widgets/ui/app_icons.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The cap covers the whole box, border included; longer lists scroll inside it.
constexpr int kListMaxHeight = 200;
constexpr int kListGap = 2;
constexpr qreal kRadius = 6;
constexpr int kRowPadH = 12;
constexpr int kRowPadV = 6;
constexpr int kNameCodeGap = 2;
const QString kLabel = QStringLiteral("成本中心 *");
const QString kHint = QStringLiteral("输入代码或部门名搜索");

QFont nameFont() { return appFont(13); }
QFont codeFont() { return appFont(11); }

// The field: filled surface, r6 outline in border (gold while focused), its hint at 12 px in
// the border colour. The frame and hint are painted here so they follow the palette.
class PickerField : public QLineEdit {
public:
    explicit PickerField(QWidget* parent) : QLineEdit(parent)
    {
        // Colour-free: the colours come from paintEvent and the application's stylesheet.
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none;"
                                     " padding: 0px 12px; font-size: 13px; min-height: 40px; }"));
        setFont(appFont(13));
    }

protected:
    // Frame and hint go down first; the base class then draws text and cursor over them, which
    // works because the style sheet leaves its background transparent.
    void paintEvent(QPaintEvent* event) override
    {
        {
            // This painter must end before QLineEdit::paintEvent opens its own, since a widget
            // takes one active painter at a time. The inner braces limit its life to that.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(hasFocus() ? AppColors::gold() : AppColors::border(), 1));
            p.setBrush(AppColors::surface());
            // Half a pixel inward puts the 1-pixel pen on pixel centres, so the outline stays
            // sharp and is not cut off at the widget's edge.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
            if (text().isEmpty() && preeditEmpty()) {
                QStyleOptionFrame opt;
                initStyleOption(&opt);
                QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
                area = area.marginsRemoved(textMargins()).adjusted(2, 0, 0, 0);
                p.setFont(appFont(12));
                p.setPen(AppColors::border());
                p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(p.font()).elidedText(kHint, Qt::ElideRight, area.width()));
            }
        }
        QLineEdit::paintEvent(event);
    }

private:
    bool preeditEmpty() const { return inputMethodQuery(Qt::ImSurroundingText).toString().isEmpty(); }
};

// One dense row: the name (13, text) over the code (11, text2); 1-pixel separators between
// rows in the border colour.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static int rowHeight()
    {
        // Must match what paint() lays out. With a name 17 pixels high and a code 14 high it gives
        // 6 + 17 + 2 + 14 + 6 + 1 = 46, the last pixel being the separator's.
        return kRowPadV + QFontMetrics(nameFont()).height() + kNameCodeGap
               + QFontMetrics(codeFont()).height() + kRowPadV + 1;
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {120, rowHeight()};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const QRect r = option.rect;
        // Selection is tested first, so a selected row keeps its gold tint while the mouse is over
        // it.
        if (option.state & QStyle::State_Selected)
            p->fillRect(r, palette_math::lerp(AppColors::surface(), AppColors::gold(), 0.15));
        else if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, palette_math::lerp(AppColors::surface(), AppColors::text(), 0.06));
        // The extra pixel off the bottom keeps the text clear of the separator: a row of 46 leaves
        // 33, just enough for 17 + 2 + 14.
        const QRect inner = r.adjusted(kRowPadH, kRowPadV, -kRowPadH, -kRowPadV - 1);
        const QFontMetrics nameFm(nameFont());
        const QFontMetrics codeFm(codeFont());
        p->setFont(nameFont());
        p->setPen(AppColors::text());
        const QRect nameRect(inner.left(), inner.top(), inner.width(), nameFm.height());
        p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    nameFm.elidedText(index.data(CostCenterListModel::NameRole).toString(),
                                      Qt::ElideRight, inner.width()));
        p->setFont(codeFont());
        p->setPen(AppColors::text2());
        // QRect::bottom() is the last pixel row inside the rectangle, so + 1 steps past the name
        // before the gap is added.
        const QRect codeRect(inner.left(), nameRect.bottom() + 1 + kNameCodeGap, inner.width(),
                             codeFm.height());
        p->drawText(codeRect, Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(CostCenterListModel::CodeRole).toString());
        // The last row gets no separator, as nothing follows it.
        if (index.row() + 1 < index.model()->rowCount())
            p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), AppColors::border());
        p->restore();
    }
};

// The list's box: surface fill, 1-pixel border, r6; the list view sits inside the border.
class ListBox : public QWidget {
public:
    explicit ListBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(AppColors::surface());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
};

} // namespace

CostCenterListModel::CostCenterListModel(QObject* parent) : QAbstractListModel(parent) {}

void CostCenterListModel::setEntries(QList<CostCenter> entries)
{
    // The reset makes the view drop its selection and current index, which could otherwise point
    // at rows of the previous filter result.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int CostCenterListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant CostCenterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const CostCenter& e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return e.name;
    case CodeRole:
        return e.code;
    case Qt::AccessibleTextRole:
        return CostCenterPicker::choiceText(e);
    case Qt::ToolTipRole:
        return CostCenterPicker::choiceText(e);
    default:
        return {};
    }
}

CostCenterPicker::CostCenterPicker(Callback onSelected, QWidget* parent)
    : CostCenterPicker(std::move(onSelected), CostCenters::table(), parent)
{
}

// The table is kept whole in m_table and each filtering starts from it, so deleting a letter
// brings entries back.
CostCenterPicker::CostCenterPicker(Callback onSelected, QList<CostCenter> table, QWidget* parent)
    : QWidget(parent), m_onSelected(std::move(onSelected)), m_table(std::move(table))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_label = new QLabel(kLabel, this);
    m_label->setFont(appFont(13));
    m_label->setProperty("fg", QStringLiteral("text2"));
    col->addWidget(m_label);
    col->addSpacing(6);

    m_field = new PickerField(this);
    m_field->setObjectName(QStringLiteral("costCenterField"));
    m_field->setAccessibleName(QStringLiteral("成本中心"));
    m_field->setAccessibleDescription(kHint);
    m_label->setBuddy(m_field);
    m_clear = new QAction(AppIcons::icon(QStringLiteral("clear"), 16, AppColors::text2()),
                          QStringLiteral("清除"), m_field);
    m_clear->setVisible(false);
    m_field->addAction(m_clear, QLineEdit::TrailingPosition);
    col->addWidget(m_field);

    // The box is an ordinary item of this layout, not a popup window, so the picker grows taller
    // when the list opens.
    m_listBox = new ListBox(this);
    auto* boxLayout = new QVBoxLayout(m_listBox);
    // One pixel on each side keeps the rows off the border that ListBox paints; updateList() adds
    // these 2 pixels to the height.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_list = new QListView(m_listBox);
    m_list->setObjectName(QStringLiteral("costCenterList"));
    m_list->setAccessibleName(QStringLiteral("成本中心列表"));
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setFrameShape(QFrame::NoFrame);
    // Holds because RowDelegate gives every row the same size; a delegate with varying heights
    // would have to drop this.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of its delegate, so the delegate is made its child to be
    // deleted with it.
    m_list->setItemDelegate(new RowDelegate(m_list));
    // A click on the list keeps the focus in the field, so the list stays open until the
    // click has chosen its row.
    m_list->setFocusPolicy(Qt::ClickFocus);
    m_list->setFocusProxy(m_field);
    m_model = new CostCenterListModel(this);
    m_list->setModel(m_model);
    boxLayout->addWidget(m_list);
    col->addSpacing(kListGap);
    col->addWidget(m_listBox);
    m_listBox->hide();

    m_field->installEventFilter(this);
    // textEdited comes from the user's input alone, while textChanged below also follows setText()
    // and clear(). So a pick updates the clear button without opening the list again.
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        m_showList = true; // typing after Esc opens the list again
        refilter();
    });
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    connect(m_clear, &QAction::triggered, this, [this] { clearChoice(); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    // A screen reader's action on an entry picks it as a click does (the keys work in the field).
    RowButtons::Hooks hooks;
    hooks.click = [this](int row) { choose(row); };
    RowButtons::attach(m_list, std::move(hooks));
    SuggestionKeys::attach(m_field, m_list,
                           {.pick = [this](int row) { choose(row); },
                            .close = [this] {
                                m_showList = false;
                                updateList();
                            }});
}

QString CostCenterPicker::choiceText(const CostCenter& entry)
{
    return entry.code + QLatin1Char(' ') + entry.name;
}

QList<CostCenter> CostCenterPicker::filter(const QList<CostCenter>& table, const QString& query)
{
    // Only the query and the name are lowered here; the code is compared as the table holds it.
    const QString q = query.toLower();
    if (q.isEmpty())
        return table;
    QList<CostCenter> out;
    for (const CostCenter& e : table)
        if (e.code.contains(q) || e.name.toLower().contains(q))
            out.append(e);
    return out;
}

bool CostCenterPicker::isListShown() const
{
    // The focus itself is not tested: m_showList stands for it, and stays false after a pick or a
    // close even if the field still has the focus.
    return m_showList && !m_model->entries().isEmpty();
}

void CostCenterPicker::refilter()
{
    m_model->setEntries(filter(m_table, m_field->text()));
    updateList();
}

void CostCenterPicker::updateList()
{
    const bool show = isListShown();
    if (show) {
        const int rows = m_model->rowCount();
        // With rows of 46 pixels, three give 3 * 46 + 2 = 140; five would give 232 and are capped
        // at 200.
        const int h = std::min(kListMaxHeight, rows * RowDelegate::rowHeight() + 2);
        m_listBox->setFixedHeight(h);
        // New results start at the top, wherever the previous ones were scrolled to.
        m_list->verticalScrollBar()->setValue(0);
    }
    m_listBox->setVisible(show);
}

void CostCenterPicker::choose(int row)
{
    // The row counts in the filtered list, not in the table; one outside it is ignored without a
    // report.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Taken before anything changes, so the callback gets the picked entry whatever the focus
    // change sets off.
    const QString text = choiceText(m_model->entries().at(row));
    m_field->setText(text);
    // Unset before clearFocus(), whose FocusOut runs updateList() through the event filter. The
    // call after it hides the list also when the field had no focus to lose.
    m_showList = false;
    m_field->clearFocus();
    updateList();
    if (m_onSelected)
        m_onSelected(text);
}

void CostCenterPicker::clearChoice()
{
    // clear() does not emit textEdited, so the full table has to be brought back by hand.
    // m_showList is left alone: an open list stays open, a closed one stays closed.
    m_field->clear();
    refilter();
    // The empty string tells the receiver that nothing is chosen any more.
    if (m_onSelected)
        m_onSelected(QString());
}

void CostCenterPicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The clear icon is a fixed picture: draw it again in the new palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_clear->setIcon(AppIcons::icon(QStringLiteral("clear"), 16, AppColors::text2()));
}

bool CostCenterPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Filtered again on each entry, as choose() changes the field's text without touching
            // the model.
            m_showList = true;
            refilter();
            break;
        case QEvent::FocusOut:
            m_showList = false;
            updateList();
            break;
        default:
            break;
        }
    }
    // The focus events are only watched; passing them on lets the field still handle them itself.
    return QWidget::eventFilter(watched, event);
}

#include "moc_cost_center_picker.cpp"
