/*
 * Shows the backups held in the store and lets the user request a new one. The constructor builds
 * the page once, then watches backupListProvider; each answer goes through the ListQueryView to
 * showBackups(), which replaces all the cards. backup() sends the request and, on success,
 * invalidates the provider, so the new backup reaches the list by the same watch. The page may be
 * destroyed while a request is waiting, so after the await only the store is used without a check.
 */
#include "pages/admin/backup_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/admin/admin_page_parts.h"
#include "providers/admin_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/list_query_view.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace backuppage {

// The bar's text button with its icon; the icon is a picture, so it is drawn again in the
// colours of a new palette.
class BackupNowButton : public QPushButton {
public:
    BackupNowButton() : QPushButton(QStringLiteral("立即备份"))
    {
        setProperty("variant", QStringLiteral("text"));
        setProperty("fg", QStringLiteral("gold"));
        setCursor(Qt::PointingHandCursor);
        setIconSize(QSize(20, 20));
        paintIcon();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QPushButton::changeEvent(event);
        // A theme change can arrive as a new palette or as a new style sheet, so both events
        // redraw the icon. The base class has already handled the event by then.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            paintIcon();
    }

private:
    void paintIcon() { setIcon(AppIcons::icon(QStringLiteral("add_circle"), 20, AppColors::gold())); }
};

// The notice across the page, on a faint wash of the warning colour.
class BackupNoticeBand : public QWidget {
public:
    explicit BackupNoticeBand(const QString& text, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("backupNotice"));
        setAccessibleName(text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(8);
        row->addWidget(new IconView(QStringLiteral("info_outline"), 18, ColorRole::Warning, this));
        auto* label = new QLabel(text, this);
        label->setFont(appFont(12));
        label->setProperty("fg", QStringLiteral("warning"));
        label->setWordWrap(true);
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The wash is resolved from the palette on every paint, so a theme change needs no handler
        // here, unlike the button's stored icon.
        QPainter p(this);
        p.fillRect(rect(), PaletteColor(ColorRole::Warning, 0.05).resolve());
    }
};

} // namespace backuppage

using namespace backuppage;

BackupPage::BackupPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("backupPage"));
    m_backup = new BackupNowButton;
    m_backup->setObjectName(QStringLiteral("backupNowButton"));
    m_backup->setAccessibleName(QStringLiteral("立即备份"));
    // Never blocked while a backup runs: each press is a request of its own.
    connect(m_backup, &QPushButton::clicked, this, [this] { spawn(this, backup()); });
    QVBoxLayout* column = addAdminPageHead(this, QStringLiteral("数据备份"), m_ctx.router, m_backup);
    column->addWidget(new BackupNoticeBand(QStringLiteral("最多保留7个备份；恢复已停用，请在服务器上操作"), this));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("backupList"));
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(16, 12, 16, 16);
    m_listColumn->setSpacing(8);
    scroll->setWidget(m_list);
    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("backupListView"));
    connect(m_view, &AsyncView::retryRequested, this, [this] { m_ctx.store->invalidate(backupListProvider); });
    column->addWidget(m_view, 1);

    // Must exist before the watch and the first render below, since both draw through it. Error
    // messages pass through unchanged.
    m_shown = std::make_unique<ListQueryView<DbBackup>>(
        m_view, [](const QString& message) { return message; },
        [this](const QList<DbBackup>& backups) { showBackups(backups); });
    Store* store = m_ctx.store;
    // Comes before the watch and the first render, so a failure kept from an earlier visit is
    // already being fetched again when the page first draws.
    refetchIfFailed(*store, backupListProvider);
    store->watch(backupListProvider, this, [this] { m_shown->render(m_ctx.store->read(backupListProvider)); });
    m_shown->render(store->read(backupListProvider));
}

// Defined here because the header only forward-declares ListQueryView, and the unique_ptr needs
// the complete type to delete it.
BackupPage::~BackupPage() = default;

// Runs for every answer with data and rebuilds the column from nothing, so no card keeps state
// between answers.
void BackupPage::showBackups(const QList<DbBackup>& backups)
{
    // takeAt() hands over the layout item but not its widget, so the two are freed separately. The
    // closing stretch is an item without a widget, hence the check.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (backups.isEmpty()) {
        auto* empty = new EmptyState(QStringLiteral("暂无备份"), QStringLiteral("save"), m_list);
        empty->setObjectName(QStringLiteral("backupsEmpty"));
        m_listColumn->addWidget(empty, 1);
        return;
    }
    for (const DbBackup& backup : backups)
        m_listColumn->addWidget(buildCard(backup));
    // The stretch takes the spare height, so a few cards stay at the top at their own size. The
    // empty state returns earlier and fills the height itself.
    m_listColumn->addStretch(1);
}

QWidget* BackupPage::buildCard(const DbBackup& backup)
{
    Card::Style style;
    style.radius = 8;
    style.padding = 12;
    auto* card = new Card(style, m_list);
    card->setObjectName(QStringLiteral("backupCard"));
    card->setAccessibleName(backup.name);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    card->body()->addLayout(row);
    row->addWidget(new IconView(QStringLiteral("save"), 24, ColorRole::Gold, card), 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    // One line only: a long file name is shortened instead of widening the card. The full name
    // remains in the card's accessible name.
    auto* name = new ElidedLabel(backup.name, 1, card);
    name->setObjectName(QStringLiteral("backupName"));
    name->setFont(appFont(13, QFont::DemiBold));
    text->addWidget(name);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(16);
    auto* size = roleLabel(backup.size, 11, "warning", card);
    size->setObjectName(QStringLiteral("backupSize"));
    facts->addWidget(size);
    auto* time = roleLabel(TimeFmt::display(backup.mtime), 11, "text2", card);
    time->setObjectName(QStringLiteral("backupTime"));
    facts->addWidget(time);
    facts->addStretch(1);
    text->addLayout(facts);
    row->addLayout(text, 1);
    return card;
}

// Catches the failure itself instead of using failureOf(), because the server's success text is
// shown to the user and failureOf() drops it.
QCoro::Task<void> BackupPage::backup()
{
    // Guards the page across the await. The store pointer is copied to a local too, so nothing is
    // read through `this` once the page may be gone.
    QPointer<BackupPage> self(this);
    Store* store = m_ctx.store;
    QCoro::Task<QString> request = store->read(adminActionsProvider).backupDb();
    QString message;
    std::exception_ptr failure;
    try {
        message = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self)
            showColoredSnackBar(self, errorText(failure), ColorRole::Danger);
        co_return;
    }
    // Done before looking at the page: the list is out of date even if the user has left, and the
    // next visit must not show the cached one.
    store->invalidate(backupListProvider);
    if (self)
        showColoredSnackBar(self, message, ColorRole::Success);
}

#include "moc_backup_page.cpp"
