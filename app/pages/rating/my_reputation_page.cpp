/*
 * Turns one provider value into a scrolling column: a summary card, a heading and a card for each
 * received rating. The constructor builds the frame and watches myRatingProvider, and render()
 * picks the loading, error or data state of the AsyncView each time it runs. For data it calls
 * showRating(), which empties the column and fills it again. m_shown holds the value the column
 * was last built from, so an equal value leaves the widgets alone.
 */
#include "pages/rating/my_reputation_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "core/app_error.h"
#include "providers/rating_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/section_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// Averages and scores always show one decimal: 5 is "5.0".
QString reputationScore(double value)
{
    // The 'f' format rounds and never switches to an exponent: 4.96 becomes "5.0".
    return QString::number(value, 'f', 1);
}

// The colour is stored as the role's name in the "fg" property, not as a fixed QColor. The parent
// owns the label.
QLabel* reputationText(const QString& text, int px, ColorRole role, QWidget* parent, int weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px, weight));
    l->setProperty("fg", AppPalette::roleName(role));
    return l;
}

// The average is formatted once for both the label and the spoken name, so the two agree: avg
// 4.666 with count 3 shows "4.7" and is read as "综合评分 4.7，共 3 条评价".
QWidget* summaryCard(const MyRating& rating, QWidget* parent)
{
    auto* card = new Card(Card::Style{.radius = 10}, parent);
    card->setObjectName(QStringLiteral("reputationSummary"));
    const QString average = reputationScore(rating.avg);
    const QString count = QStringLiteral("综合评分 · 共 %1 条评价").arg(rating.count);
    card->setAccessibleName(QStringLiteral("综合评分 %1，共 %2 条评价").arg(average).arg(rating.count));

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // The stretch before the star and the one after the number centre the two as a pair.
    row->addStretch(1);
    row->addWidget(new IconView(QStringLiteral("star"), 28, ColorRole::Gold, card));
    auto* avg = reputationText(average, 28, ColorRole::Gold, card, QFont::Bold);
    avg->setObjectName(QStringLiteral("reputationAverage"));
    row->addWidget(avg);
    row->addStretch(1);
    card->body()->addLayout(row);

    auto* line = reputationText(count, 12, ColorRole::Text2, card);
    line->setObjectName(QStringLiteral("reputationCount"));
    line->setAlignment(Qt::AlignHCenter);
    card->body()->addWidget(line);
    return card;
}

QWidget* receivedRatingCard(const RatingCommentItem& item, QWidget* parent)
{
    auto* card = new Card(Card::Style{.radius = 8, .padding = 12}, parent);
    card->setObjectName(QStringLiteral("receivedRating"));
    const QString score = reputationScore(item.avg);
    const QString time = TimeFmt::display(item.createdAt);
    // Collects the parts of the accessible name. The comment joins them only when there is one, so
    // the joined text never ends in a separator.
    QStringList spoken{score + QStringLiteral("分"), time};

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new IconView(QStringLiteral("star"), 13, ColorRole::Gold, card));
    auto* scoreLabel = reputationText(score, 13, ColorRole::Gold, card, QFont::DemiBold);
    scoreLabel->setObjectName(QStringLiteral("ratingScore"));
    row->addWidget(scoreLabel);
    row->addStretch(1);
    auto* timeLabel = reputationText(time, 11, ColorRole::Text2, card);
    timeLabel->setObjectName(QStringLiteral("ratingTime"));
    row->addWidget(timeLabel);
    card->body()->addLayout(row);

    // A rating without words gets no label at all, so no blank line is left under its score.
    if (!item.comment.isEmpty()) {
        auto* comment = reputationText(item.comment, 13, ColorRole::Text, card);
        comment->setObjectName(QStringLiteral("ratingComment"));
        comment->setWordWrap(true);
        card->body()->addWidget(comment);
        spoken << item.comment;
    }
    card->setAccessibleName(spoken.join(QStringLiteral("，")));
    return card;
}

} // namespace

MyReputationPage::MyReputationPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("myReputationPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("我的口碑"), m_ctx.router, this);
    column->addWidget(m_bar);

    // The scroll area and the column inside it come as a pair: the view takes the area,
    // showRating() fills the column. Both members must be set before the first render().
    const ScrollColumn area = pageScrollColumn(QStringLiteral("reputationScroll"), 12);
    m_column = area.column;
    m_view = new AsyncView(area.scroll, this);
    m_view->setObjectName(QStringLiteral("reputationArea"));
    column->addWidget(m_view, 1);

    // The direct render() draws the state the provider has now, without waiting for a change to be
    // reported.
    m_ctx.store->watch(myRatingProvider, this, [this] { render(); });
    render();
}

void MyReputationPage::render()
{
    const auto& q = m_ctx.store->read(myRatingProvider);
    if (q.isLoading()) {
        // Forgetting the value makes the next data rebuild the column, even when it equals what
        // was shown before.
        m_shown.reset();
        m_view->showLoading();
    } else if (q.hasError()) {
        m_shown.reset();
        m_view->showError(errorText(q.errorMessage()), false);
    } else {
        // The empty case is tested first, so the optional is not dereferenced before it holds a
        // value.
        if (!m_shown || *m_shown != q.value()) {
            m_shown = q.value();
            showRating(q.value());
        }
        m_view->showData();
    }
}

void MyReputationPage::showRating(const MyRating& rating)
{
    // takeAt() hands over the layout item but not its widget, which still belongs to the host and
    // has to go separately. deleteLater() acts only back in the event loop, so hide() takes the
    // old cards off the screen before the new ones appear. The closing stretch has no widget, and
    // only its item is deleted.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QWidget* host = m_column->parentWidget();
    m_column->addWidget(summaryCard(rating, host));

    auto* heading = new SectionHeader(QStringLiteral("收到的评价"), host);
    heading->titleLabel()->setFont(appFont(14, QFont::DemiBold));
    m_column->addWidget(heading);

    if (rating.comments.isEmpty()) {
        auto* none = reputationText(QStringLiteral("还没有收到评价"), 14, ColorRole::Text2, host);
        none->setObjectName(QStringLiteral("reputationEmpty"));
        none->setAlignment(Qt::AlignHCenter);
        m_column->addWidget(none);
    } else {
        for (const RatingCommentItem& item : rating.comments)
            m_column->addWidget(receivedRatingCard(item, host));
    }
    // Takes up the spare height, so a few cards stay together at the top.
    m_column->addStretch(1);
}

void MyReputationPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_my_reputation_page.cpp"
