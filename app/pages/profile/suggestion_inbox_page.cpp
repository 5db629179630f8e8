/*
 * Loads the suggestions and shows one of three views: the busy indicator, the empty notice or the
 * list of cards. Opening the page and refreshing both spawn load(), and several loads may overlap;
 * m_generation lets just the newest one change the page. A successful load replaces m_items, has
 * showList() rebuild the cards and then showState() pick the view. A failed one keeps the items it
 * found and reports the error in a snack bar.
 */
#include "pages/profile/suggestion_inbox_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "widgets/ui/snack_bar.h"
#include "providers/suggestion_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/card.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/scroll_column.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace {

QLabel* inboxText(const QString& text, int px, const char* fg, QWidget* parent, int weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px, weight));
    l->setProperty("fg", QString::fromLatin1(fg));
    return l;
}

// One suggestion: who sent it (never a name when anonymous) and when, then the content in full.
QWidget* suggestionCard(const Suggestion& s, QWidget* parent)
{
    auto* card = new Card(Card::Style{.padding = 14}, parent);
    card->setObjectName(QStringLiteral("suggestionCard"));
    const QString sender = s.sender();
    const QString time = s.timeText();
    // Joins sender, time and content, so that assistive tools can read the card as one item.
    card->setAccessibleName(QStringList{sender, time, s.content}.join(QStringLiteral("，")));
    card->body()->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    const ColorRole senderColor = s.anonymous ? ColorRole::Text2 : ColorRole::Gold;
    head->addWidget(new IconView(s.anonymous ? QStringLiteral("visibility_off") : QStringLiteral("person"), 16,
                                 senderColor, card));
    auto* who = inboxText(sender, 13, "", card, QFont::DemiBold);
    // Replaces the empty colour name given above with that of the sender's role, so the name
    // matches its icon.
    who->setProperty("fg", AppPalette::roleName(senderColor));
    who->setObjectName(QStringLiteral("suggestionSender"));
    head->addWidget(who, 1);
    auto* when = inboxText(time, 11, "text2", card);
    when->setObjectName(QStringLiteral("suggestionTime"));
    head->addWidget(when);
    card->body()->addLayout(head);
    auto* content = inboxText(s.content, 14, "text", card);
    content->setObjectName(QStringLiteral("suggestionContent"));
    content->setWordWrap(true);
    // Lets the reader select the text with the mouse and copy it.
    content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->body()->addWidget(content);
    return card;
}

} // namespace

SuggestionInboxPage::SuggestionInboxPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("suggestionInboxPage"));
    const PageHead head = addPageHead(this, QStringLiteral("建议收件箱"), m_ctx.router, [this] { refresh(); });
    m_bar = head.bar;
    m_refresh = head.refresh;

    m_busy = new BusyIndicator(32, this);
    head.column->addWidget(m_busy, 1, Qt::AlignCenter);
    m_empty = new EmptyState(QStringLiteral("暂无建议"), QStringLiteral("lightbulb_outline"), this);
    m_empty->setObjectName(QStringLiteral("suggestionEmpty"));
    head.column->addWidget(m_empty, 1);
    const ScrollColumn area = pageScrollColumn(QStringLiteral("suggestionScroll"), 0);
    m_scroll = area.scroll;
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = area.column;
    head.column->addWidget(m_scroll, 1);

    // The three views must exist by now, as both this call and the start of load() set their
    // visibility.
    showState();
    spawn(this, load());
}

void SuggestionInboxPage::refresh()
{
    spawn(this, load());
}

// Fetches the list and applies it if no newer load has begun. If load 2 starts while load 1 waits,
// load 1 finds 2 in m_generation and leaves; m_loading stays true until load 2 ends.
QCoro::Task<> SuggestionInboxPage::load()
{
    QPointer<SuggestionInboxPage> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    showState();
    std::optional<QList<Suggestion>> items;
    std::exception_ptr error;
    try {
        // Service and request are locals of the coroutine, so both live until the wait is over.
        SuggestionService service = m_ctx.store->read(suggestionServiceProvider);
        QCoro::Task<QList<Suggestion>> request = service.list();
        items = co_await request;
    } catch (...) {
        // The error is stored so that it can be logged even when the page is gone or the load
        // overtaken. Until the check below, nothing after the wait may touch a member.
        error = std::current_exception();
    }
    if (error)
        qWarning().noquote() << "[SuggestionInbox] 加载失败: " + errorText(error);
    // A load overtaken by a newer one leaves the page to it.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (error) {
        // m_items is unchanged, so the cards of the last good load return, or the empty notice if
        // there are none.
        showState();
        showDangerSnackBar(this, QStringLiteral("建议加载失败：") + errorText(error));
        co_return;
    }
    // The list surely has a value here, since without an error the wait has delivered one.
    m_items = std::move(*items);
    showList();
    showState();
}

void SuggestionInboxPage::showList()
{
    // The cards are children of this container and go with it, so the new list does not pile up
    // under the old.
    delete m_list; // the cards of the load before
    m_list = new QWidget(m_column->parentWidget());
    auto* col = new QVBoxLayout(m_list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    for (const Suggestion& s : m_items)
        col->addWidget(suggestionCard(s, m_list));
    // Takes the spare height, so a short list stays at the top with its cards unstretched.
    col->addStretch(1);
    m_column->addWidget(m_list);
}

// The conditions exclude one another, so exactly one view is visible. While loading, earlier cards
// are hidden too, not just an empty page.
void SuggestionInboxPage::showState()
{
    m_busy->setVisible(m_loading);
    m_empty->setVisible(!m_loading && m_items.isEmpty());
    m_scroll->setVisible(!m_loading && !m_items.isEmpty());
}

void SuggestionInboxPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_suggestion_inbox_page.cpp"
