/*
 * Holds the building blocks the ledger pages put together: month formatting and picking, the
 * choice bar, labels, a wrapper for writes and a card list that builds on demand. The picker and
 * the write wrapper are coroutines that suspend until the user or the write has answered.
 * LazyCardList stores a builder function and a count, and setCards(), scrolling, resizing and
 * showing all lead to fillViewport(), which adds cards in index order through buildUpTo() until
 * enough height is covered.
 */
#include "pages/ledger/ledger_page_parts.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/card.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Cards built ahead of the visible area, so scrolling never shows a gap.
constexpr int kLedgerCardsAhead = 600;

} // namespace

// 15 March 2024 becomes "2024-03". The zero-padded form also makes months sort correctly as plain
// text.
QString ledgerMonthOf(QDate day) { return day.toString(QStringLiteral("yyyy-MM")); }

// The text is taken by value because a coroutine keeps its parameters in its own frame. A
// reference to the caller's temporary would dangle once the picker suspends.
QCoro::Task<std::optional<QString>> pickLedgerMonth(QWidget* context, QString helpText, QDate first)
{
    const QDate today = Clock::now().date();
    // `today` is read once, so the opening day and the upper limit agree even around midnight.
    // Opened on 2024-03-15, the last day offered is 2025-03-15.
    const std::optional<QDate> day = co_await showDatePicker(context, today, first, today.addDays(365), helpText);
    if (!day)
        co_return std::nullopt;
    co_return ledgerMonthOf(*day);
}

QCoro::Task<std::optional<QString>> pickLedgerMonth(QWidget* context)
{
    return pickLedgerMonth(context, QStringLiteral("选择月份"), ledgerFirstDay());
}

QHBoxLayout* addLedgerChoiceBar(QVBoxLayout* column, const QString& icon, const QString& label, PickerChip* chip)
{
    Card::Style style;
    style.padding = 12;
    auto* card = new Card(style);
    card->setObjectName(QStringLiteral("ledgerChoiceBar"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new IconView(icon, 20, ColorRole::Gold, card));
    row->addWidget(ledgerLabel(label, ColorRole::Text2, 14, QFont::Normal, card));
    // The stretch takes up the spare width, which pushes the chip and whatever a caller adds to
    // the returned row to the right edge.
    row->addStretch(1);
    row->addWidget(chip);
    card->body()->addLayout(row);
    column->addWidget(card);
    return row;
}

QLabel* ledgerLabel(const QString& text, ColorRole role, int px, int weight, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px, weight));
    // Stores the name of the role instead of a fixed colour, so the label is not bound to the
    // palette in force when it was made.
    l->setProperty("fg", AppPalette::roleName(role));
    return l;
}

QCoro::Task<bool> runLedgerWrite(QWidget* page, QCoro::Task<QString> write, QString successText)
{
    QPointer<QWidget> self(page);
    std::optional<QString> failure;
    QString message;
    try {
        message = co_await std::move(write);
    } catch (...) {
        // The exception is turned into text inside the handler, where it is still current, and the
        // outcome is shown after the page check below.
        failure = errorText(std::current_exception());
    }
    // False here does not mean the write failed: it may have gone through while the page was
    // closed. Callers should read false as "do nothing more on this page".
    if (!self)
        co_return false;
    if (failure) {
        showColoredSnackBar(self, *failure, ColorRole::Danger);
        co_return false;
    }
    showColoredSnackBar(self, successText.isEmpty() ? message : successText, ColorRole::Success);
    co_return true;
}

// ---- lazy card list ---------------------------------------------------------------------------

LazyCardList::LazyCardList(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setProperty("transparentViewport", true);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(12, 12, 12, 16);
    m_column->setSpacing(4);
    // This stretch stays the last item; it keeps a short list at the top, and buildUpTo() inserts
    // in front of it.
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    outer->addWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillViewport(); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fillViewport(); });
}

void LazyCardList::setCards(int count, std::function<QWidget*(int, QWidget*)> build)
{
    // Entries are guarded pointers, so a card that was already destroyed elsewhere reads as null
    // and deleting it does nothing.
    for (const QPointer<QWidget>& w : std::as_const(m_built))
        delete w.data();
    m_built.clear();
    m_count = count;
    m_build = std::move(build);
    // Moving the bar can emit valueChanged and run fillViewport() right here, so the count and the
    // builder must already be the new ones. If the bar was at 0 no signal comes, hence the
    // explicit call after it.
    m_scroll->verticalScrollBar()->setValue(0);
    fillViewport();
}

QWidget* LazyCardList::card(int index) const
{
    // Null also means "not built yet"; call buildUpTo() first to reach a card further down.
    return index >= 0 && index < m_built.size() ? m_built[index].data() : nullptr;
}

void LazyCardList::buildUpTo(int index)
{
    // An index past the end is clamped to the last card. With no cards it becomes -1 and the loop
    // does not run.
    index = std::min(index, m_count - 1);
    while (int(m_built.size()) <= index) {
        // The next index is the number built so far, so cards are made in order without gaps: with
        // 4 built, a request for 7 builds 4, 5, 6 and 7.
        QWidget* w = m_build(int(m_built.size()), m_content);
        m_column->insertWidget(m_column->count() - 1, w);
        m_built.append(w);
    }
}

void LazyCardList::fillViewport()
{
    // Builds a few at a time until the built cards reach past the visible area.
    const int wanted = m_scroll->verticalScrollBar()->value() + m_scroll->viewport()->height() + kLedgerCardsAhead;
    while (int(m_built.size()) < m_count) {
        const QPointer<QWidget>& last = m_built.isEmpty() ? QPointer<QWidget>() : m_built.last();
        if (last) {
            // A card just added may not have its final height yet, so the larger of its actual and
            // its hinted height counts. Scrolled to 200 in a 700 px viewport, building stops once
            // this passes 1500.
            const int bottom = last->y() + std::max(last->height(), last->sizeHint().height());
            if (bottom > wanted && isVisible())
                return;
        }
        // Adds up to four cards per pass, indices size to size + 3.
        buildUpTo(int(m_built.size()) + 3);
        // Forces the layout to run now; the next pass reads the last card's position, which would
        // otherwise be stale.
        m_content->layout()->activate();
        // A hidden list has no reliable viewport height, so it stops at 12 cards, three passes of
        // four, and showEvent() picks up from there.
        if (!isVisible() && m_built.size() >= 12)
            return; // measured again once shown
    }
}

void LazyCardList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fillViewport();
}

void LazyCardList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fillViewport();
}

#include "moc_ledger_page_parts.cpp"
