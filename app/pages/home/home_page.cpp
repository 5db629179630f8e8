/*
 * Shows the signed-in user's home screen and keeps it in step with the sign-in state and a refresh
 * counter in the store. The constructor builds the lasting frame of bar, weather card and body
 * host. render() then forms a key from role and counter, and showBody() swaps the body only when
 * that key changes. A refresh runs the dashboard's targets, raises the counter and runs the page's
 * targets, so a new dashboard comes from the changed key, not from a direct call. The update check
 * is flagged in render() and started from a timer that paintEvent() sets.
 */
#include "pages/home/home_page.h"
#include "widgets/ui/overlay_host.h"

#include "models/user.h"
#include "navigation/sign_in_access.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "pages/home/admin_dashboard.h"
#include "pages/home/applicant_dashboard.h"
#include "pages/home/dispatcher_dashboard.h"
#include "pages/home/driver_dashboard.h"
#include "pages/home/external_repair_dashboard.h"
#include "pages/home/home_drawer.h"
#include "pages/home/home_dashboard.h"
#include "pages/home/leader_dashboard.h"
#include "pages/home/safety_dashboard.h"
#include "pages/home/shop_dashboard.h"
#include "pages/home/widgets/local_weather_card.h"
#include "services/app_context.h"
#include "state/store.h"
#include "pages/home/widgets/bulletin_board.h"
#include "pages/home/home_feeds.h"
#include "widgets/home_bar_buttons.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/update_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

// Two circling arrows, mirrored, one turn every four seconds while shown: a sign that the
// page is live, not a progress indicator. It turns on the interface's frame clock, so the
// mascot's frames fall on its own and the two wake the program together.
class AnimatedSyncIcon : public QWidget {
public:
    explicit AnimatedSyncIcon(QWidget* parent) : QWidget(parent), m_frames(InterfaceTimer::frames(this))
    {
        setObjectName(QStringLiteral("homeSyncIcon"));
        setFixedSize(16, 16);
        connect(m_frames, &InterfaceTimer::timeout, this, [this] {
            // The step is the frame's share of a full turn: a 40 ms frame would add 360 * 40 /
            // 4000 = 3.6 degrees. The remainder keeps the angle below 360 however long the icon
            // runs.
            m_angle = std::fmod(m_angle + 360.0 * InterfaceTimer::kFrameMs / kTurnMs, 360.0);
            update();
        });
    }

protected:
    // The timer runs only between show and hide, so a hidden icon asks for no repaints.
    void showEvent(QShowEvent*) override { m_frames->start(); }
    void hideEvent(QHideEvent*) override { m_frames->stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The calls act on the glyph in reverse order: it is mirrored first, then turned, then
        // moved to the middle. Mirroring inside the rotation flips the arrows but leaves the turn
        // clockwise, and the glyph is centred on the origin so that it spins in place.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_angle);
        p.scale(-1, 1);
        // Built at the first paint and kept, since only the painter's transform changes from frame
        // to frame.
        if (m_glyph.isEmpty())
            m_glyph = AppIcons::outline(QRectF(-8, -8, 16, 16), QStringLiteral("sync"));
        p.fillPath(m_glyph, AppColors::gold());
    }

private:
    static constexpr int kTurnMs = 4000;
    InterfaceTimer* m_frames;
    QPainterPath m_glyph;
    qreal m_angle = 0;
};

// A small round button in the danger colour with a gold "⚠".
class BulletinButton : public QPushButton {
public:
    explicit BulletinButton(QWidget* parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("homeBulletinButton"));
        setAccessibleName(QStringLiteral("隐患通报公示板"));
        setToolTip(QStringLiteral("隐患通报公示板"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(40, 40);
    }

protected:
    // Draws the whole button itself without calling the base class, so no standard button frame
    // appears under it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppColors::danger();
        if (isDown())
            fill = fill.darker(115);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        // The shadow goes first and the face covers most of it. In the 40 by 40 button the shadow
        // spans y 2 to 40 and the face 0 to 38, which leaves a two-pixel rim at the bottom.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, 0), 12, 12);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 12, 12);
        p.setPen(AppColors::gold());
        p.setFont(appFont(18));
        // Centred on the face, not on the whole button, hence the same two pixels taken off the
        // bottom.
        p.drawText(QRectF(rect()).adjusted(0, 0, 0, -2), Qt::AlignCenter, QStringLiteral("⚠"));
    }
};

// An unknown role: no dashboard, no refresh area.
QWidget* comingSoonView()
{
    // Made without a parent, like each body here; showBody() gives it one. The equal stretches
    // above and below keep the content in the middle.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("homeComingSoon"));
    auto* col = new QVBoxLayout(view);
    col->addStretch(1);
    col->addWidget(new IconView(QStringLiteral("rocket_launch"), 48, ColorRole::Text2, view), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto* text = new QLabel(QStringLiteral("更多功能即将上线"), view);
    text->setFont(appFont(14));
    text->setProperty("fg", QStringLiteral("text2"));
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    col->addStretch(1);
    return view;
}

// The body while no user is known, which includes a page without a store.
QWidget* busyView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("homeBusy"));
    auto* col = new QVBoxLayout(view);
    col->addStretch(1);
    col->addWidget(new BusyIndicator(32, view), 0, Qt::AlignHCenter);
    col->addStretch(1);
    return view;
}

using DashboardBuilder = HomeDashboard* (*)(const PageContext& ctx, const QString& role);

// Fits a constructor to the DashboardBuilder signature so that the table can hold plain function
// pointers. The role is left unnamed where the dashboard does not need it.
HomeDashboard* safetyDashboard(const PageContext& ctx, const QString&)
{
    return new SafetyOfficerDashboard(ctx);
}

HomeDashboard* externalRepairDashboard(const PageContext& ctx, const QString&)
{
    return new ExternalRepairDashboard(ctx);
}

HomeDashboard* driverDashboard(const PageContext& ctx, const QString&)
{
    return new DriverDashboard(ctx);
}

HomeDashboard* shopDashboard(const PageContext& ctx, const QString&)
{
    return new ShopDashboard(ctx);
}

HomeDashboard* leaderDashboard(const PageContext& ctx, const QString&)
{
    return new LeaderDashboard(ctx);
}

// Three rows of the table share this builder, so the dashboard has to be told which role it
// serves.
HomeDashboard* adminDashboard(const PageContext& ctx, const QString& role)
{
    return new AdminHomeDashboard(ctx, role);
}

HomeDashboard* dispatcherDashboard(const PageContext& ctx, const QString&)
{
    return new DispatcherDashboard(ctx);
}

HomeDashboard* applicantDashboard(const PageContext& ctx, const QString&)
{
    return new ApplicantDashboard(ctx);
}

// Each role's dashboard and key prefix; the first exact match wins.
struct DashboardRow {
    const char16_t* role;
    const char* prefix;
    DashboardBuilder build;
};
// The prefixes all differ, even where the builder is the same. A change from "admin" to "ops" at
// counter 2 turns the key "admin_2" into "ops_2" and so builds a new dashboard.
constexpr DashboardRow kDashboardRows[] = {
    {u"driver", "driver_", driverDashboard},
    {u"repair_shop", "shop_", shopDashboard},
    {u"leader", "leader_", leaderDashboard},
    {u"admin", "admin_", adminDashboard},
    {u"dept_leader", "dept_leader_", adminDashboard},
    {u"ops", "ops_", adminDashboard},
    {u"safety_officer", "safety_", safetyDashboard},
    {u"applicant", "applicant_", applicantDashboard},
    {u"dispatcher", "dispatcher_", dispatcherDashboard},
    {u"external_repair", "ext_", externalRepairDashboard},
};

// Returns a pointer into the constant table, valid for the whole run, or null for a role without a
// row. The comparison is case-sensitive.
const DashboardRow* dashboardRowOf(const QString& role)
{
    for (const DashboardRow& row : kDashboardRows)
        if (role == QStringView(row.role))
            return &row;
    return nullptr;
}

// The leading "#" keeps these two keys apart from dashboard keys, which start with a role prefix.
const QString kBusyBody = QStringLiteral("#busy");
const QString kComingSoonBody = QStringLiteral("#coming-soon");

} // namespace

HomePage::HomePage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("homePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new AppBar(QString(), m_ctx.router, this);
    m_drawerButton = new DrawerMenuButton(this);
    connect(m_drawerButton, &QToolButton::clicked, this, [this] { openDrawer(); });
    m_bar->setLeading(m_drawerButton);

    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("homeBarActions"));
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sync = new AnimatedSyncIcon(actions);
    row->addWidget(m_sync);
    row->addSpacing(4);
    // The only stretching item in the row, so spare width goes to the greeting and the icon and
    // buttons keep their size.
    m_welcome = new ElidedLabel(QString(), 1, actions);
    m_welcome->setObjectName(QStringLiteral("homeWelcome"));
    m_welcome->setFont(appFont(12));
    m_welcome->setProperty("fg", QStringLiteral("text"));
    row->addWidget(m_welcome, 1, Qt::AlignVCenter);
    row->addSpacing(2);
    m_mail = newUnreadMailButton(m_ctx, actions);
    row->addWidget(m_mail);
    row->addSpacing(2);
    m_profile = new ProfileButton(m_ctx.router, actions);
    row->addWidget(m_profile);
    m_bar->addAction(actions);
    m_refresh = new RefreshButton(this, [this] { refreshAll(); });
    m_refresh->setObjectName(QStringLiteral("homeRefresh"));
    m_bar->addAction(m_refresh);
    column->addWidget(m_bar);

    // Outside the refreshed area: a refresh does not reload the weather.
    m_weather = new LocalWeatherCard(m_ctx.store, this);
    column->addWidget(m_weather);
    // The body has a host with its own layout, so swapping it leaves the bar and the weather card
    // untouched. The stretch gives it the height they leave over.
    auto* bodyHost = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bodyHost, 1);

    // Floats over the page outside any layout, so placeBulletinButton() must set its position.
    m_bulletin = new BulletinButton(this);
    connect(m_bulletin, &QPushButton::clicked, this, [this] { openBulletinBoard(); });

    if (m_ctx.store) {
        Store& store = *m_ctx.store;
        const SignInAccess& signIn = store.read(signInAccessProvider);
        // Both functions of the sign-in access may be unset and are tested before use. Without
        // this one the page still redraws when the refresh counter changes.
        if (signIn.watch)
            signIn.watch(this, [this] { render(); });
        store.watch(homeRefreshProvider, this, [this] { render(); });
    }
    render();
}

QString HomePage::welcomeText(const QString& role, const QString& name)
{
    // "ABC" stays whole, while "ABCD" becomes "ABC…".
    const QString shown = name.size() > 3 ? name.left(3) + QStringLiteral("…") : name;
    return QStringLiteral("欢迎您 ") + User::labelOf(role) + QStringLiteral("：") + shown;
}

QString HomePage::badgeTextFor(int count)
{
    return MailButton::badgeTextFor(count);
}

HomeDashboard* HomePage::dashboard() const
{
    // Null while the spinner or the coming-soon view is shown, and also when there is no body at
    // all.
    return qobject_cast<HomeDashboard*>(m_body.data());
}

QString HomePage::badgeText() const
{
    return m_mail->badge();
}

// Brings the page in line with the current user and counter. It can run at any time and as often
// as needed, because an unchanged key leaves the body alone.
void HomePage::render()
{
    SignInSnapshot who;
    if (m_ctx.store) {
        const SignInAccess& signIn = m_ctx.store->read(signInAccessProvider);
        if (signIn.read)
            who = signIn.read();
    }
    const std::optional<User>& user = who.user;

    m_drawerButton->setVisible(user.has_value());
    m_sync->setVisible(user.has_value());
    m_welcome->setVisible(user.has_value());
    // Hidden without a user and for applicants.
    m_bulletin->setVisible(user && !user->isApplicant());
    if (user) {
        // The text must be set before the width is taken from its size hint. A hint of 150 gives a
        // minimum of 152, and one of 400 is held to 240.
        m_welcome->setFullText(welcomeText(user->role, user->name));
        // Whole where the bar has room; cut only in a narrow window.
        m_welcome->setMinimumWidth(std::min(m_welcome->sizeHint().width() + 2, 240));
    }

    if (!user) {
        m_refresh->hide();
        showBody(kBusyBody, busyView);
    } else if (const DashboardRow* row = dashboardRowOf(user->role)) {
        const int counter = m_ctx.store ? m_ctx.store->read(homeRefreshProvider) : 0;
        // For a driver at counter 3 the key is "driver_3". A later render at the same counter
        // finds it unchanged and keeps the dashboard with its state.
        const QString key = QString::fromLatin1(row->prefix) + QString::number(counter);
        m_refresh->show();
        const PageContext ctx = m_ctx;
        const QString role = user->role;
        showBody(key, [ctx, role, row] { return static_cast<QWidget*>(row->build(ctx, role)); });
    } else {
        m_refresh->hide(); // nothing to pull; F5 still refreshes
        showBody(kComingSoonBody, comingSoonView);
    }

    // Once per run, after the first frame with a signed-in user.
    if (user && !m_updateCheckDue && !m_ctx.store->appContext().updates().startedThisRun()) {
        m_updateCheckDue = true;
        update();
    }
    placeBulletinButton();
}

void HomePage::showBody(const QString& key, const std::function<QWidget*()>& build)
{
    // The pointer clears itself if the body is destroyed elsewhere, so the same key then builds it
    // again.
    if (m_body && m_bodyKey == key)
        return;
    if (m_body) {
        m_body->hide();
        // Deletion waits for the event loop, because the call may have started inside one of the
        // old body's own signals. Hiding it first takes it off the screen at once.
        m_body->deleteLater();
    }
    QWidget* body = build();
    if (auto* dash = qobject_cast<HomeDashboard*>(body))
        dash->setObjectName(key);
    // Setting a parent hides a widget, so show() has to follow.
    body->setParent(m_bodyLayout->parentWidget());
    m_bodyLayout->addWidget(body);
    body->show();
    m_body = body;
    m_bodyKey = key;
    orderTabByLayout(this);
}

void HomePage::refreshAll()
{
    if (!m_ctx.store || m_bodyKey == kBusyBody)
        return;
    // One pull runs the dashboard's refresh and the page's; a provider both name reloads once.
    QList<HomeRefreshTarget> own;
    // The list is taken before doRefresh() raises the counter, since the dashboard that supplied
    // it is then due to be replaced.
    if (HomeDashboard* dash = dashboard())
        own = dash->ownRefreshTargets();
    runRefreshTargets(*m_ctx.store, own);
    doRefresh(own);
}

void HomePage::doRefresh()
{
    doRefresh({});
}

void HomePage::doRefresh(const QList<HomeRefreshTarget>& alreadyRun)
{
    if (!m_ctx.store)
        return;
    Store& store = *m_ctx.store;
    // Going from 4 to 5 turns a key such as "shop_4" into "shop_5", which makes showBody() build a
    // new dashboard.
    store.set(homeRefreshProvider, store.read(homeRefreshProvider) + 1);
    runRefreshTargets(store, homeRefreshTargets(), alreadyRun);
}

bool HomePage::isCovered()
{
    // A press through the accessibility tree reaches the bar's buttons under an open drawer or
    // board, where a click meets the scrim: it opens no second one above the first.
    return OverlayHost::of(this)->top() != nullptr;
}

void HomePage::openBulletinBoard()
{
    if (!isCovered())
        spawn(this, showOverlay(this, new BulletinBoard(m_ctx)));
}

void HomePage::openDrawer()
{
    if (!m_ctx.store || isCovered())
        return;
    const SignInAccess& signIn = m_ctx.store->read(signInAccessProvider);
    // The user is read again at the tap, as the button's visibility only reflects the last render.
    const SignInSnapshot who = signIn.read ? signIn.read() : SignInSnapshot();
    // Only while someone is signed in.
    if (!who.user)
        return;
    spawn(this, showOverlay(this, new HomeDrawer(m_ctx, *who.user, this)));
}

void HomePage::placeBulletinButton()
{
    // Keeps 16 pixels to the right and bottom edges: in a page of 400 by 700 the 40-pixel button
    // lands at 344, 644. Raising it keeps it above the body.
    m_bulletin->move(width() - m_bulletin->width() - 16, height() - m_bulletin->height() - 16);
    m_bulletin->raise();
}

void HomePage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeBulletinButton();
}

void HomePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
    if (m_updateCheckDue) {
        // Cleared before the timer is set, so later paints do not queue the check again. The zero
        // delay moves it out of painting, where no dialog may open, and the timer is dropped if
        // the page is destroyed first.
        m_updateCheckDue = false;
        QTimer::singleShot(0, this,
                           [this] { startUpdateCheckOncePerRun(this, m_ctx.store->appContext().updates()); });
    }
}

#include "moc_home_page.cpp"
