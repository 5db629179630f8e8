#include "pages/machinery/rating_overview_card.h"
#include "widgets/ui/overlay_host.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "providers/rating_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/rating_sheet.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/painted_text.h"
#include "widgets/ui/role_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <cmath>

namespace {

const QStringList kShiftChips{QStringLiteral("全部"), QStringLiteral("重机一班"), QStringLiteral("重机二班"),
                              QStringLiteral("未分组")};
const QStringList kRatingPeriods{QStringLiteral("month"), QStringLiteral("quarter")};
constexpr int kRankingAreaHeight = 240;
constexpr int kRankingRowHeight = 44;

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// One ranking row: rank, name (shift), star and score, count, chevron; palette read at paint.
class RankingRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kRankingRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = static_cast<const RatingRankingModel*>(index.model());
        const RankingEntry& e = model->entries().at(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(4, 0, -4, 0);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            QColor hover = AppColors::gold();
            hover.setAlphaF(0.08);
            p->setPen(Qt::NoPen);
            p->setBrush(hover);
            p->drawRoundedRect(QRectF(r).adjusted(0, 2, 0, -2), 8, 8);
        }
        p->setPen(AppColors::border());
        p->drawLine(r.left() + 4, r.bottom(), r.right() - 4, r.bottom());

        int x = r.left() + 8;
        const int cy = r.center().y();
        QFont bold = appFont(15, QFont::Bold);
        p->setFont(bold);
        p->setPen(AppColors::gold());
        p->drawText(QRect(x, r.top(), 26, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                    QString::number(index.row() + 1));
        x += 30;

        // Right side, laid out from the right edge.
        int right = r.right() - 6;
        AppIcons::paint(*p, QRectF(right - 18, cy - 9, 18, 18), QStringLiteral("chevron_right"), AppColors::text2());
        right -= 24;
        const QFont small = appFont(12);
        const QString count = QString::number(e.count) + QStringLiteral("条");
        const int countW = QFontMetrics(small).horizontalAdvance(count);
        p->setFont(small);
        p->setPen(AppColors::text2());
        p->drawText(QRect(right - countW, r.top(), countW, r.height()), Qt::AlignVCenter, count);
        right -= countW + 10;
        const QFont scoreFont = appFont(14, QFont::DemiBold);
        const QString score = oneDecimal(e.avgScore);
        const int scoreW = QFontMetrics(scoreFont).horizontalAdvance(score);
        p->setFont(scoreFont);
        p->setPen(AppColors::gold());
        p->drawText(QRect(right - scoreW, r.top(), scoreW, r.height()), Qt::AlignVCenter, score);
        right -= scoreW + 2;
        AppIcons::paint(*p, QRectF(right - 16, cy - 8, 16, 16), QStringLiteral("star"), AppColors::gold());
        right -= 16 + 10;

        const QFont nameFont = appFont(14);
        p->setFont(nameFont);
        p->setPen(AppColors::text());
        const QString name = QFontMetrics(nameFont).elidedText(ratingPartyName(e.targetName, e.shift),
                                                               Qt::ElideRight, std::max(0, right - x));
        p->drawText(QRect(x, r.top(), std::max(0, right - x), r.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        p->restore();
    }
};

// Five stars in the accent colour, the first `filled` full.
class RatingStars : public QWidget {
public:
    RatingStars(int filled, QWidget* parent) : QWidget(parent), m_filled(filled)
    {
        setFixedSize(5 * 20, 20);
        setAccessibleName(QStringLiteral("%1星").arg(filled));
    }
    int filled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int k = 0; k < 5; ++k)
            AppIcons::paint(p, QRectF(k * 20 + 1, 1, 18, 18),
                            k < m_filled ? QStringLiteral("star") : QStringLiteral("star_border"), AppColors::gold());
    }

private:
    int m_filled;
};

// A star and a score with one decimal, in the accent colour.
QWidget* scoreWithStar(double score, int px, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(new IconView(QStringLiteral("star"), px + 2, ColorRole::Gold, box));
    row->addWidget(roleLabel(oneDecimal(score), px, "gold", box, QFont::DemiBold));
    return box;
}

// The stacked states of a sheet's list: progress, a text (empty text or error) or the rows.
struct SheetListArea {
    QWidget* widget;
    QVBoxLayout* rows;
};

SheetListArea makeSheetListArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#sheetRows { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("sheetRows"));
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    scroll->setWidget(inner);
    return {scroll, rows};
}

void clearSheetRows(QVBoxLayout* rows)
{
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

// Fills `rows` with the state of one query: progress, its error, `emptyText` or the items.
template<class T, class Build>
void renderSheetList(QVBoxLayout* rows, const QueryState<QList<T>>& state, const QString& emptyText, Build build)
{
    clearSheetRows(rows);
    QWidget* parent = rows->parentWidget();
    if (state.hasError()) {
        QLabel* error = roleLabel(state.errorMessage(), 13, "danger", parent);
        error->setObjectName(QStringLiteral("sheetError"));
        error->setWordWrap(true);
        rows->addWidget(error);
    } else if (!state.hasValue()) {
        rows->addWidget(new BusyIndicator(22, parent), 0, Qt::AlignHCenter);
    } else {
        int shown = 0;
        for (const T& item : state.value())
            if (QWidget* w = build(item, parent)) {
                rows->addWidget(w);
                ++shown;
            }
        if (shown == 0) {
            QLabel* empty = roleLabel(emptyText, 13, "text2", parent);
            empty->setObjectName(QStringLiteral("sheetEmpty"));
            rows->addWidget(empty, 0, Qt::AlignHCenter);
        }
    }
    rows->addStretch();
}

QWidget* commentBox(const RatingCommentItem& item, QWidget* parent)
{
    if (item.comment.isEmpty())
        return nullptr;
    auto* box = new Card(Card::Style{.color = PaletteColor(ColorRole::Surface2), .radius = 8, .withBorder = false,
                                     .padding = 10},
                         parent);
    box->setObjectName(QStringLiteral("commentBox"));
    auto* top = new QHBoxLayout;
    top->addWidget(scoreWithStar(item.avg, 12, box));
    top->addStretch();
    top->addWidget(roleLabel(TimeFmt::display(item.createdAt), 12, "text2", box));
    box->body()->addLayout(top);
    QLabel* comment = roleLabel(item.comment, 13, "text", box);
    comment->setWordWrap(true);
    box->body()->addWidget(comment);
    box->setAccessibleName(item.comment);
    return box;
}

QWidget* unratedRow(const UnratedItem& item, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("unratedRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    const QString name = item.applicationNo + QStringLiteral("（") + item.shift + QStringLiteral("）");
    auto* label = new ElidedLabel(name, 1, row);
    label->setObjectName(QStringLiteral("unratedName"));
    label->setFont(appFont(14));
    label->setProperty("fg", QStringLiteral("text"));
    line->addWidget(label, 1);
    const QString missing = unratedMissingText(item);
    QLabel* tag = roleLabel(missing, 12, "warning", row);
    tag->setObjectName(QStringLiteral("unratedMissing"));
    line->addWidget(tag);
    row->setAccessibleName(missing.isEmpty() ? name : name + QLatin1Char(' ') + missing);
    return row;
}

} // namespace

// ---- helpers ----

QString ratingPartyName(const QString& name, const QString& shift)
{
    return shift.isEmpty() ? name : name + QStringLiteral("（") + shift + QStringLiteral("）");
}

bool ratingShiftMatches(const QString& shift, const QString& chip)
{
    if (chip == u"全部")
        return true;
    if (chip == u"未分组")
        return shift.isEmpty() || shift == chip;
    return shift == chip;
}

int ratingFilledStars(double average)
{
    if (!std::isfinite(average))
        return 0;
    return int(std::clamp<long>(std::lround(average), 0, 5));
}

QString unratedMissingText(const UnratedItem& item)
{
    QStringList sides;
    if (item.missingApplicantRating)
        sides << QStringLiteral("申请方未评");
    if (item.missingDriverRating)
        sides << QStringLiteral("司机未评");
    return sides.join(QStringLiteral("、"));
}

// ---- RatingRankingModel ----

void RatingRankingModel::setEntries(const QList<RankingEntry>& entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int RatingRankingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant RatingRankingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const RankingEntry& e = m_entries[index.row()];
        return QStringLiteral("%1 %2 %3分 %4条")
            .arg(index.row() + 1)
            .arg(ratingPartyName(e.targetName, e.shift), oneDecimal(e.avgScore))
            .arg(e.count);
    }
    return {};
}

// ---- RatingOverviewCard ----

const QStringList& RatingOverviewCard::bizTypes()
{
    static const QStringList types{QStringLiteral("repair"), QStringLiteral("dispatch_driver"),
                                   QStringLiteral("dispatch_applicant")};
    return types;
}

RatingOverviewCard::RatingOverviewCard(Store& store, QWidget* parent) : Card(parent), m_store(store)
{
    setObjectName(QStringLiteral("ratingOverviewCard"));
    setAccessibleName(QStringLiteral("口碑评价"));
    body()->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new IconView(QStringLiteral("star"), 20, ColorRole::Gold, this));
    header->addWidget(roleLabel(QStringLiteral("口碑评价"), 16, "text", this, QFont::Bold));
    header->addStretch();
    m_periodChips = new ChipRow({QStringLiteral("月"), QStringLiteral("季")}, this, ChipOptions{ChipStyle::Filled});
    m_periodChips->setObjectName(QStringLiteral("ratingPeriodChips"));
    connect(m_periodChips, &ChipRow::currentChanged, this, [this](int index) {
        setPeriod(kRatingPeriods.value(index, QStringLiteral("month")));
    });
    header->addWidget(m_periodChips);
    m_unratedButton = new QPushButton(QStringLiteral("未评价清单"), this);
    m_unratedButton->setObjectName(QStringLiteral("unratedButton"));
    m_unratedButton->setProperty("variant", QStringLiteral("text"));
    m_unratedButton->setCursor(Qt::PointingHandCursor);
    m_unratedButton->setProperty("fg", QStringLiteral("warning"));
    m_unratedButton->setFont(appFont(13));
    connect(m_unratedButton, &QPushButton::clicked, this, [this] { showUnrated(); });
    header->addWidget(m_unratedButton);
    body()->addLayout(header);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("ratingTabs"));
    m_tabs->setAccessibleName(QStringLiteral("评价对象"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->setFont(appFont(14));
    for (const char* label : {"修理厂", "司机", "用车单位"})
        m_tabs->addTab(QString::fromUtf8(label));
    body()->addWidget(m_tabs);

    m_shiftChips = new ChipRow(kShiftChips, this);
    m_shiftChips->setObjectName(QStringLiteral("shiftChips"));
    m_shiftChips->setAccessibleName(QStringLiteral("班组"));
    connect(m_shiftChips, &ChipRow::currentChanged, this,
            [this](int index) { setShift(kShiftChips.value(index, QStringLiteral("全部"))); });
    m_shiftChips->hide();
    body()->addWidget(m_shiftChips);

    // The area keeps its height whatever it shows.
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("rankingArea"));
    m_area->setFixedHeight(kRankingAreaHeight);
    m_stack = new QStackedLayout(m_area);
    m_progress = new QWidget(m_area);
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->addWidget(new BusyIndicator(22, m_progress), 0, Qt::AlignCenter);
    m_stack->addWidget(m_progress);
    m_text = new PaintedText({}, 13, ColorRole::Text2, 400, m_area);
    m_text->setObjectName(QStringLiteral("rankingText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_text);
    m_list = new QListView(m_area);
    m_list->setObjectName(QStringLiteral("rankingList"));
    m_list->setAccessibleName(QStringLiteral("排行"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setItemDelegate(new RankingRowDelegate(m_list));
    m_model = new RatingRankingModel(m_list);
    m_list->setModel(m_model);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < m_model->entries().size())
            showDetail(m_model->entries().at(index.row()));
    });
    // Enter, Space and a row's accessibility action open it as a click does.
    RowButtons::Hooks hooks;
    hooks.click = [this](int row) {
        if (row < m_model->entries().size())
            showDetail(m_model->entries().at(row));
    };
    RowButtons::attach(m_list, std::move(hooks));
    m_stack->addWidget(m_list);
    body()->addWidget(m_area);

    // Connected once every part exists: adding the first tab already selects it.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        m_shiftChips->setVisible(biz() == u"dispatch_driver");
        watchRanking();
    });
    watchRanking();
}

QString RatingOverviewCard::biz() const
{
    return bizTypes().value(m_tabs->currentIndex(), bizTypes().first());
}

void RatingOverviewCard::setPeriod(const QString& period)
{
    if (period == m_period)
        return;
    m_period = period;
    watchRanking();
}

void RatingOverviewCard::setShift(const QString& shift)
{
    if (shift == m_shift)
        return;
    m_shift = shift;
    renderRanking();
}

void RatingOverviewCard::watchRanking()
{
    const RatingRankingKey key{biz(), m_period};
    if (!m_key.biz.isEmpty() && !(key == m_key))
        m_store.unwatch(ratingRankingProvider(m_key), this);
    m_key = key;
    m_store.watch(ratingRankingProvider(m_key), this, [this] { renderRanking(); });
    renderRanking();
}

void RatingOverviewCard::renderRanking()
{
    renderRankingState();
    Q_EMIT contentChanged();
}

void RatingOverviewCard::renderRankingState()
{
    const auto& state = m_store.read(ratingRankingProvider(m_key));
    if (state.hasError()) {
        m_text->setColor(ColorRole::Danger);
        m_text->setText(state.errorMessage());
        m_stack->setCurrentWidget(m_text);
        return;
    }
    if (!state.hasValue()) {
        m_stack->setCurrentWidget(m_progress);
        return;
    }
    QList<RankingEntry> shown;
    const bool filtered = m_key.biz == u"dispatch_driver";
    for (const RankingEntry& e : state.value())
        if (!filtered || ratingShiftMatches(e.shift, m_shift))
            shown << e;
    m_model->setEntries(shown);
    if (shown.isEmpty()) {
        m_text->setColor(ColorRole::Text2);
        m_text->setText(QStringLiteral("暂无数据（满3条评价上榜）"));
        m_stack->setCurrentWidget(m_text);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

QString RatingOverviewCard::rankingText() const
{
    return m_stack->currentWidget() == m_text ? m_text->text() : QString();
}

bool RatingOverviewCard::showsRankingProgress() const
{
    return m_stack->currentWidget() == m_progress;
}

BottomSheet* RatingOverviewCard::showDetail(const RankingEntry& entry)
{
    // The business type is read once: a tab change behind the sheet changes nothing in it.
    const QString biz = this->biz();
    auto* sheet = new BottomSheet;
    sheet->setTitle(entry.targetName);
    sheet->setObjectName(QStringLiteral("ratingDetailSheet"));
    QVBoxLayout* body = sheet->body();
    body->setSpacing(10);

    auto* title = new QHBoxLayout;
    QLabel* name = roleLabel(entry.targetName + QStringLiteral(" · 共 ") + QString::number(entry.count)
                                 + QStringLiteral(" 条评价"),
                             16, "text", sheet, QFont::Bold);
    name->setObjectName(QStringLiteral("detailTitle"));
    title->addWidget(name, 1);
    title->addWidget(scoreWithStar(entry.avgScore, 15, sheet));
    body->addLayout(title);

    const QStringList dims = ratingDimNames(biz);
    const double averages[4] = {entry.dim1Avg, entry.dim2Avg, entry.dim3Avg, entry.dim4Avg};
    for (int d = 0; d < 4; ++d) {
        auto* row = new QHBoxLayout;
        row->addWidget(roleLabel(dims.value(d), 14, "text2", sheet));
        row->addStretch();
        auto* stars = new RatingStars(ratingFilledStars(averages[d]), sheet);
        stars->setObjectName(QStringLiteral("dimStars_%1").arg(d));
        stars->setAccessibleName(dims.value(d) + QLatin1Char(' ') + stars->accessibleName());
        row->addWidget(stars);
        body->addLayout(row);
    }
    body->addWidget(roleLabel(QStringLiteral("评价留言"), 14, "text", sheet, QFont::DemiBold));
    const SheetListArea list = makeSheetListArea(sheet);
    list.widget->setMinimumHeight(160);
    body->addWidget(list.widget, 1);

    const RatingDetailKey key{biz, entry.targetId};
    auto render = [this, key, rows = list.rows] {
        renderSheetList(rows, m_store.read(ratingDetailProvider(key)), QStringLiteral("暂无文字评价"), commentBox);
    };
    m_store.watch(ratingDetailProvider(key), list.widget, render);
    render();
    OverlayHost::of(this)->push(sheet);
    return sheet;
}

BottomSheet* RatingOverviewCard::showUnrated()
{
    auto* sheet = new BottomSheet(QStringLiteral("未及时评价清单（超7天）"));
    sheet->setObjectName(QStringLiteral("unratedSheet"));
    const SheetListArea list = makeSheetListArea(sheet);
    list.widget->setMinimumHeight(200);
    sheet->body()->addWidget(list.widget, 1);
    auto render = [this, rows = list.rows] {
        renderSheetList(rows, m_store.read(unratedListProvider), QStringLiteral("暂无未评价任务"), unratedRow);
    };
    m_store.watch(unratedListProvider, list.widget, render);
    render();
    OverlayHost::of(this)->push(sheet);
    return sheet;
}

#include "moc_rating_overview_card.cpp"
