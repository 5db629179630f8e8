/*
 * Shows how much space the app's photos, videos, collages and thumbnails take, and offers cleanups
 * that delete some of them. A cleanup goes from a tile click to run, which asks planFor for the
 * files, puts the question to the user, applies the plan and then measures again through refresh.
 * Both coroutines hold the page busy during their storage work and return at once if it already
 * is, so one must clear the flag before it starts the other. The page can be destroyed during an
 * await, so each checks a QPointer to it before touching members again.
 */
#include "features/camera/pages/storage_page.h"
#include "features/camera/services/camera_services.h"

#include "navigation/router.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/camera_card.h"
#include "features/camera/widgets/deletion_question.h"
#include "platform/platform.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <chrono>

using namespace std::chrono_literals;

namespace storagepage {
// One cleanup tile and what run needs to know about it. The thumbs flag selects the wording for
// video covers, both in the tile's subtitle and in the question before deletion.
struct CleanupRow {
    StoragePage::Cleanup cleanup;
    const char* icon;
    QString title;
    QString subtitle;
    bool thumbs;
};

// The tiles appear in this order. run looks its row up here and uses the result without an end
// check, so each Cleanup value given to a tile needs a row.
const QList<CleanupRow>& cleanupRows()
{
    static const QList<CleanupRow> rows{
        {StoragePage::Cleanup::Thumbs, "image", QStringLiteral("清理缩略图"),
         QStringLiteral("视频封面，可自动重生 · 最安全的一档"), true},
        {StoragePage::Cleanup::Older30, "auto_delete", QStringLiteral("清理 30 天前的文件"),
         QStringLiteral("照片 / 视频 / 拼图"), false},
        {StoragePage::Cleanup::Older90, "auto_delete", QStringLiteral("清理 90 天前的文件"),
         QStringLiteral("照片 / 视频 / 拼图"), false},
        {StoragePage::Cleanup::Older180, "auto_delete", QStringLiteral("清理 180 天前的文件"),
         QStringLiteral("照片 / 视频 / 拼图"), false},
        {StoragePage::Cleanup::Collages, "grid_view", QStringLiteral("清空拼图库"),
         QStringLiteral("只删生成出来的拼图"), false},
    };
    return rows;
}

// A removed video cover comes back only where a native side probes the videos again.
bool thumbsRegenerated(AppContext& app)
{
    const Platform* platform = app.platform();
    return platform && platform->camera;
}

// Ages are whole days of 24 hours.
constexpr std::chrono::milliseconds days(int n) { return std::chrono::hours(24) * n; }

// Only collects what would be deleted; nothing is removed until run passes the plan to
// StorageService::apply. Collages leaves the switch by break, so the last return serves it and
// also gives the function a result on every path.
QCoro::Task<CleanupPlan> planFor(CaptureFlow* flow, StoragePage::Cleanup cleanup)
{
    switch (cleanup) {
    case StoragePage::Cleanup::Thumbs:
        co_return co_await StorageService::planThumbs(flow);
    case StoragePage::Cleanup::Older30:
        // days(30) is 720 hours, which becomes 2,592,000,000 milliseconds; the chrono type carries
        // the unit, so no factor is written by hand.
        co_return co_await StorageService::planOlderThan(flow, days(30));
    case StoragePage::Cleanup::Older90:
        co_return co_await StorageService::planOlderThan(flow, days(90));
    case StoragePage::Cleanup::Older180:
        co_return co_await StorageService::planOlderThan(flow, days(180));
    case StoragePage::Cleanup::Collages:
        break;
    }
    co_return co_await StorageService::planCollages(flow);
}

// The role goes into the dynamic property "fg" rather than into a palette, so the colour is left
// to the style. Font scaling is taken from the parent, which therefore must not be null.
QLabel* textLabel(const QString& text, double pixels, int weight, const char* role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(cameraFont(parent, pixels, weight));
    label->setProperty("fg", QString::fromLatin1(role));
    return label;
}

// Qt does not evaluate property selectors of a style sheet again when a dynamic property changes,
// so without the unpolish and polish the label would keep its old colour.
void setRole(QLabel* label, const char* role)
{
    label->setProperty("fg", QString::fromLatin1(role));
    label->style()->unpolish(label);
    label->style()->polish(label);
}

// A thin line in the outline-variant colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colorSchemeOf(this).outlineVariant); }
};

// The small "可再生" tag on the secondary container colour.
class Tag : public QLabel {
public:
    Tag(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setFont(cameraFont(parent, 10.5));
        setContentsMargins(6, 1, 6, 1);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        {
            // The inner block ends this painter before QLabel::paintEvent opens its own, since a
            // widget can have only one active painter at a time. The background must also come
            // first, or it would cover the text.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colorSchemeOf(this).secondaryContainer);
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        QLabel::paintEvent(e);
    }
};
} // namespace storagepage

using namespace storagepage;

// ---- StorageActionTile ----------------------------------------------------------------------

StorageActionTile::StorageActionTile(const QString& icon, const QString& title, const QString& subtitle,
                                     QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_subtitle(subtitle)
{
    // The title is kept as the button's own text, which paintEvent reads back through text(); the
    // subtitle has no such place and gets a member.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize StorageActionTile::sizeHint() const { return QSize(320, 64); }

// Draws the whole tile by hand, as QAbstractButton has no look of its own. Opacity is set before
// anything is drawn, so a disabled tile fades as a whole, and a press gets a stronger wash than
// mere focus.
void StorageActionTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const ColorScheme scheme = colorSchemeOf(this);
    if (isDown() || hasFocus())
        p.fillRect(rect(), withAlphaF(scheme.onSurface, isDown() ? 0.08 : 0.05));
    const QRect iconBox(16, (height() - 24) / 2, 24, 24);
    AppIcons::paint(p, QRectF(iconBox), m_icon, scheme.onSurfaceVariant);
    AppIcons::paint(p, QRectF(width() - 16 - 20, (height() - 20) / 2, 20, 20), QStringLiteral("chevron_right"),
              scheme.onSurfaceVariant);
    // QRect::right() is x + width - 1, here 39, so adding 17 puts the text at 56, a gap of 16
    // after the icon. On the right, the arrow's 20, its margin of 16 and a gap of 12 are kept
    // free: a tile 320 wide has text from 56 to 272.
    const int left = iconBox.right() + 17;
    const int right = width() - 16 - 20 - 12;
    QFont title = cameraFont(this, 14.5);
    QFont sub = cameraFont(this, 12);
    const int titleH = QFontMetrics(title).height();
    const int subH = QFontMetrics(sub).height();
    // The two lines and the gap of 2 between them are centred as one block, whatever heights the
    // fonts have.
    const int top = (height() - titleH - 2 - subH) / 2;
    p.setFont(title);
    p.setPen(scheme.onSurface);
    p.drawText(QRect(left, top, right - left, titleH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(title).elidedText(text(), Qt::ElideRight, right - left));
    p.setFont(sub);
    p.setPen(scheme.onSurfaceVariant);
    p.drawText(QRect(left, top + titleH + 2, right - left, subH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(sub).elidedText(m_subtitle, Qt::ElideRight, right - left));
}

// ---- StoragePage ----------------------------------------------------------------------------

QString StoragePage::confirmText(const CleanupPlan& plan, bool thumbs, bool regenerated)
{
    if (!thumbs)
        return deletionText(plan, noCopyLeftText());
    return deletionText(plan, regenerated
                                  ? QStringLiteral("删掉的是视频封面，下次打开相册会自动重新生成，照片和视频本身不受影响。")
                                  : QStringLiteral("删掉的是视频封面，这台电脑不能重新生成，视频将没有封面；照片和视频本身不受影响。"));
}

StoragePage::StoragePage(const PageContext& context, QWidget* parent)
    : StoragePage(context, &StorageService::usage, parent)
{
}

// The measuring function is a parameter, so a caller can supply its own figures; the constructor
// above passes StorageService::usage. context.store is dereferenced in the initialiser list and
// must not be null.
StoragePage::StoragePage(const PageContext& context, Measure measure, QWidget* parent)
    : QWidget(parent), m_store(context.store), m_measure(std::move(measure)),
      m_thumbsRegenerated(thumbsRegenerated(context.store->appContext()))
{
    setObjectName(QStringLiteral("storagePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("存储与清理"), context.router, this);
    m_refresh = new RefreshButton(this, [this] { spawn(this, refresh()); });
    m_refresh->setObjectName(QStringLiteral("storageRefresh"));
    m_refresh->setToolTip(QStringLiteral("重新统计"));
    m_refresh->setAccessibleName(QStringLiteral("重新统计"));
    m_ring = new BusyIndicator(20, this);
    m_ring->setObjectName(QStringLiteral("storageBusy"));
    m_ring->hide();
    bar->addAction(m_ring);
    bar->addAction(m_refresh);
    column->addWidget(bar);

    m_body = new QStackedWidget(this);
    // The busy pane has to be added first: it is index 0, shown from the start, and renderUsage
    // switches to index 1 for the list.
    m_body->addWidget(centredBusyPane(QStringLiteral("storageLoading"), m_body));

    ScrollColumn scrolling = pageScrollColumn(QStringLiteral("storageList"), 0, QMargins(16 - 8, 8 - 8, 16 - 8, 32));
    // The cards keep 8 around their box for the shadow.
    QWidget* list = scrolling.scroll->widget();
    QVBoxLayout* items = scrolling.column;

    // The usage card.
    auto* usage = new CameraCard(20, list);
    usage->setObjectName(QStringLiteral("storageUsageCard"));
    usage->body()->addWidget(textLabel(QStringLiteral("App 占用"), 13, QFont::Normal, "text2", usage));
    usage->body()->addSpacing(6);
    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(8);
    m_total = textLabel(QString(), 30, 600, "text", usage);
    m_total->setObjectName(QStringLiteral("storageTotal"));
    m_count = textLabel(QString(), 13, QFont::Normal, "text2", usage);
    m_count->setObjectName(QStringLiteral("storageCount"));
    totalRow->addWidget(m_total, 0, Qt::AlignBaseline);
    totalRow->addWidget(m_count, 0, Qt::AlignBaseline);
    totalRow->addStretch(1);
    usage->body()->addLayout(totalRow);
    usage->body()->addSpacing(14);
    usage->body()->addWidget(new Divider(usage));
    usage->body()->addSpacing(8);
    // This order must match the buckets in renderUsage, which fills m_rows by index. Index 3, the
    // thumbnails, is also the one that may get the tag below.
    const QStringList groups{QStringLiteral("照片"), QStringLiteral("视频"), QStringLiteral("拼图"), QStringLiteral("缩略图")};
    for (int i = 0; i < groups.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(8);
        BucketRow bucket{textLabel(groups[i], 14, QFont::Normal, "text", usage),
                         textLabel(QString(), 13, QFont::Normal, "text2", usage),
                         textLabel(QString(), 13, QFont::Medium, "text", usage)};
        row->addWidget(bucket.label);
        if (i == 3 && m_thumbsRegenerated)
            row->addWidget(new Tag(QStringLiteral("可再生"), usage));
        row->addStretch(1);
        row->addWidget(bucket.count);
        // A fixed width with right alignment keeps the sizes and the counts beside them in
        // straight columns over all the rows.
        bucket.size->setFixedWidth(76);
        bucket.size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(bucket.size);
        usage->body()->addLayout(row);
        m_rows << bucket;
    }
    items->addWidget(usage);
    items->addSpacing(24 - 16);

    auto* section = textLabel(QStringLiteral("清理"), 13, 600, "text2", list);
    section->setContentsMargins(12, 0, 0, 0);
    items->addWidget(section);
    items->addSpacing(10 - 8);

    auto* actions = new CameraCard(0, list);
    actions->setObjectName(QStringLiteral("storageActions"));
    // The 8 repeats the card's room for its shadow, and the extra 6 is space above the first tile
    // and below the last.
    actions->body()->setContentsMargins(8, 8 + 6, 8, 8 + 6);
    for (const CleanupRow& row : cleanupRows()) {
        // Without a native side nothing draws a removed cover again.
        const QString subtitle = row.thumbs && !m_thumbsRegenerated ? QStringLiteral("视频封面，删后不会重新生成")
                                                                    : row.subtitle;
        auto* tile = new StorageActionTile(QString::fromLatin1(row.icon), row.title, subtitle, actions);
        // The number is taken before the tile is appended, so the names start at storageCleanup0
        // and follow the order of the rows.
        tile->setObjectName(QStringLiteral("storageCleanup%1").arg(m_tiles.size()));
        const Cleanup cleanup = row.cleanup;
        connect(tile, &QAbstractButton::clicked, this, [this, cleanup] {
            if (!m_busy)
                spawn(this, run(cleanup));
        });
        actions->body()->addWidget(tile);
        m_tiles << tile;
    }
    items->addWidget(actions);
    items->addSpacing(16 - 16);

    auto* hintHolder = new QWidget(list);
    auto* hintRow = new QVBoxLayout(hintHolder);
    hintRow->setContentsMargins(8, 8, 8, 0);
    auto* hint = new CameraInfoBox(
        QStringLiteral("这里清掉的是 App 里仅有的一份，删除后无法恢复。清理前请确认不再需要这些照片和视频。"), hintHolder);
    hint->setObjectName(QStringLiteral("storageHint"));
    hintRow->addWidget(hint);
    items->addWidget(hintHolder);
    items->addStretch(1);
    m_body->addWidget(scrolling.scroll);
    column->addWidget(m_body, 1);

    // Comes last because refresh calls setBusy, which uses the button, the ring and the tiles
    // built above.
    spawn(this, refresh());
}

int StoragePage::bodyIndex() const { return m_body->currentIndex(); }

void StoragePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorSchemeOf(this).surfaceContainerLow);
}

// Turns the busy state on or off for the whole page and looks after the keyboard focus. The
// focused widget has to be read before the controls are disabled, since Qt then moves the focus
// elsewhere.
void StoragePage::setBusy(bool busy)
{
    // Long work shows itself: the ring turns and nothing can start a second time.
    m_busy = busy;
    // A disabled control gives the keys away; the one that had them gets them back after, unless
    // the user has moved on meanwhile.
    QWidget* focused = QApplication::focusWidget();
    if (busy && focused && (focused == m_refresh || m_tiles.contains(qobject_cast<StorageActionTile*>(focused))))
        m_focusWhileBusy = focused;
    m_refresh->setEnabled(!busy);
    m_ring->setVisible(busy);
    for (StorageActionTile* tile : std::as_const(m_tiles))
        tile->setEnabled(!busy);
    // Remembers where Qt sent the focus, to tell that automatic move from one the user made. If
    // refresh had the focus and it passed to the back button, finding it still there later means
    // the user did nothing and it may be returned; finding it on a third widget means it stays.
    if (busy && m_focusWhileBusy) {
        m_focusPassedTo = QApplication::focusWidget();
    } else if (!busy && m_focusWhileBusy) {
        focused = QApplication::focusWidget();
        // The controls were enabled again above, which has to come first, as a disabled widget
        // cannot take the focus. The ancestor test covers focus that landed on a container around
        // the old control.
        if (!focused || focused == m_focusPassedTo || focused->isAncestorOf(m_focusWhileBusy))
            m_focusWhileBusy->setFocus(Qt::OtherFocusReason);
        m_focusWhileBusy.clear();
        m_focusPassedTo.clear();
    }
}

// Measures the storage and shows the result. After the first time the list stays visible with its
// old figures while the ring turns, because only renderUsage changes the pane and it never goes
// back to the busy one.
QCoro::Task<void> StoragePage::refresh()
{
    if (m_busy)
        co_return;
    QPointer<StoragePage> self(this);
    setBusy(true);
    const StorageUsage usage = co_await m_measure(&CameraServices::of(m_store->appContext()).captureFlow());
    // If the page went during the measurement, its members went with it, so the result is dropped
    // without even clearing the busy state.
    if (!self)
        co_return;
    m_usage = usage;
    setBusy(false);
    renderUsage();
}

// Does nothing until a measurement exists. The total is summed from the four buckets, thumbnails
// included: counts of 3, 1, 0 and 1 give 5 files.
void StoragePage::renderUsage()
{
    if (!m_usage)
        return;
    const QList<StorageBucket> buckets{m_usage->photos, m_usage->videos, m_usage->collages, m_usage->thumbs};
    int files = 0;
    qint64 bytes = 0;
    for (int i = 0; i < buckets.size(); ++i) {
        files += buckets[i].count;
        bytes += buckets[i].bytes;
        // An empty group is dimmed in its name and size; its count has the weaker colour in either
        // case.
        const char* role = buckets[i].count == 0 ? "text2" : "text";
        setRole(m_rows[i].label, role);
        setRole(m_rows[i].size, role);
        m_rows[i].count->setText(QStringLiteral("%1 个").arg(buckets[i].count));
        m_rows[i].size->setText(StorageService::formatBytes(buckets[i].bytes));
    }
    m_total->setText(StorageService::formatBytes(bytes));
    m_count->setText(QStringLiteral("%1 个文件").arg(files));
    m_body->setCurrentIndex(1);
}

QCoro::Task<void> StoragePage::run(Cleanup cleanup)
{
    if (m_busy)
        co_return;
    // The begin and end iterators come from two separate calls, which works because cleanupRows
    // returns a reference to one static list and not a copy.
    const auto row = std::find_if(cleanupRows().cbegin(), cleanupRows().cend(),
                                  [cleanup](const CleanupRow& r) { return r.cleanup == cleanup; });
    const QString title = row->title;
    const bool thumbs = row->thumbs;
    QPointer<StoragePage> self(this);
    CaptureFlow* flow = &CameraServices::of(m_store->appContext()).captureFlow();
    setBusy(true);
    const CleanupPlan plan = co_await planFor(flow, cleanup);
    if (!self)
        co_return;
    // Cleared before the question is asked, so the focus is back on the tile by the time the
    // dialog opens.
    setBusy(false);
    // With nothing to delete the user gets a short notice instead of a question, and the figures
    // are not measured again.
    if (plan.isEmpty()) {
        Haptics::select();
        showSnackBar(this, QStringLiteral("没有可清理的文件"));
        co_return;
    }
    const bool ok = co_await askDeletion(this, title, confirmText(plan, thumbs, m_thumbsRegenerated));
    if (!self || !ok)
        co_return;
    Haptics::heavyImpact();
    setBusy(true);
    // Deletes exactly the plan the user confirmed. It is not collected again after the question,
    // so files that appeared in the meantime are not added to it.
    const qint64 freed = co_await StorageService::apply(flow, plan);
    if (!self)
        co_return;
    // Must come before refresh, which returns at once while the page is busy and would leave the
    // old figures standing.
    setBusy(false);
    co_await refresh();
    // refresh awaits too, so the page may have gone in the meantime, and the snack bar needs it as
    // its parent. Showing the message now means the freed amount appears beside figures already
    // updated.
    if (!self)
        co_return;
    showSnackBar(this, QStringLiteral("已释放 %1").arg(StorageService::formatBytes(freed)));
}

#include "moc_storage_page.cpp"
