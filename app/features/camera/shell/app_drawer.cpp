/*
 * Builds and paints the camera section's side drawer: a scrim, a glass panel with a header for the
 * signed-in user, and a column of self-painted buttons. The constructor makes the tree once;
 * afterwards the auth provider refreshes the header through renderHeader, and style or palette
 * changes recolour its labels through applyColours. A click goes through the connection made in
 * addEntry, which dismisses the drawer and then runs the entry's action. Those actions hold the
 * router and the store instead of the drawer, so they can run while it goes away.
 */
#include "features/camera/shell/app_drawer.h"
#include "features/camera/services/camera_services.h"

#include "navigation/router.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/glass_surface.h"
#include "providers/auth_provider.h"
#include "state/store.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The circle with the first character of the user's name.
class Avatar : public QWidget {
public:
    // The fixed square size is what makes the ellipse drawn over rect() a circle.
    explicit Avatar(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }
    void setText(const QString& text)
    {
        m_text = text;
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme scheme = colorSchemeOf(this);
        // One flag picks both the fill and the text colour, so the letter gets the colour paired
        // with its circle, also under a scheme that defines no primaryContainer.
        const bool container = scheme.primaryContainer.isValid();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(container ? scheme.primaryContainer : scheme.primary);
        p.drawEllipse(QRectF(rect()));
        p.setPen(container ? scheme.onPrimaryContainer : scheme.onPrimary);
        p.setFont(cameraFont(this, 18, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// A hairline in the outline-variant colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const ColorScheme scheme = colorSchemeOf(this);
        // A scheme may leave outlineVariant unset; the invalid colour is then replaced by
        // onBackground.
        p.fillRect(rect(), scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground);
    }
};

} // namespace

// ---- DrawerItem ----------------------------------------------------------------------------

DrawerItem::DrawerItem(QString icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_subtitle(subtitle)
{
    // The title lives in the button's own text, which title() and paintEvent read back.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The fixed vertical policy holds a row to the height from sizeHint, while its width stretches
    // with the column.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DrawerItem::setTint(const QColor& colour)
{
    m_tint = colour;
    update();
}

QSize DrawerItem::sizeHint() const { return QSize(200, m_subtitle.isEmpty() ? 48 : 56); }

void DrawerItem::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(8, 2, -8, -2);
    // Press, hover and keyboard focus share one highlight; a press stands out by its alpha of 0.10
    // against 0.06.
    if (isDown() || underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaF(scheme.onSurface, isDown() ? 0.10 : 0.06));
        p.drawRoundedRect(box, 14, 14);
    }
    // A valid tint overrides the theme for the title and the icon, and for the subtitle too, which
    // is drawn with iconColour below. Without a tint the icon uses onSurfaceVariant, or onSurface
    // where the scheme lacks it.
    const QColor titleColour = m_tint.isValid() ? m_tint : scheme.onSurface;
    const QColor iconColour = m_tint.isValid() ? m_tint
                              : scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant
                                                                   : scheme.onSurface;
    const qreal iconSize = 22;
    AppIcons::paint(p, QRectF(box.left() + 12, box.center().y() - iconSize / 2, iconSize, iconSize),
                    m_icon, iconColour);
    // The text starts after the icon and keeps 8 pixels clear on the right: in a row 252 wide, box
    // runs from 8 to 244, so textLeft is 56 and textWidth 180.
    const qreal textLeft = box.left() + 12 + iconSize + 14;
    const qreal textWidth = box.right() - 8 - textLeft;
    const QFont titleFont = cameraFont(this, 14.5, QFont::Medium);
    const QFont subFont = cameraFont(this, 12);
    const QFontMetricsF tm(titleFont);
    const QFontMetricsF sm(subFont);
    // Title and subtitle are centred as one block with a 1-pixel gap. In a 56-pixel row with font
    // heights of 20 and 16 the block is 37 high, so the title starts at 28 - 18.5 = 9.5 and the
    // subtitle at 30.5.
    const qreal height = tm.height() + (m_subtitle.isEmpty() ? 0 : 1 + sm.height());
    qreal y = box.center().y() - height / 2;
    p.setFont(titleFont);
    p.setPen(titleColour);
    p.drawText(QRectF(textLeft, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(text(), Qt::ElideRight, textWidth));
    if (!m_subtitle.isEmpty()) {
        y += tm.height() + 1;
        p.setFont(subFont);
        p.setPen(iconColour);
        p.drawText(QRectF(textLeft, y, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(m_subtitle, Qt::ElideRight, textWidth));
    }
}

// ---- AppDrawer -----------------------------------------------------------------------------

AppDrawer::AppDrawer(Store& store, Router* router, QWidget* parent) : SideDrawer({}, parent), m_store(store)
{
    setObjectName(QStringLiteral("cameraDrawer"));
    setTitle(QStringLiteral("更多功能"));
    // The panel is a glass surface of its own, edge to edge.
    if (auto* column = qobject_cast<QBoxLayout*>(panel()->layout())) {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The column's first item takes all the spare height and the second stays at its own size.
        column->setStretch(0, 1);
        column->setStretch(1, 0);
    }
    auto* content = new QWidget;
    GlassSurface::Options options;
    options.tone = GlassTone::surface;
    // Nothing blurs what lies beneath on this desktop: the panel is nearly opaque, or the page
    // under it (the camera's controls, the dock) would show through sharp.
    options.opacity = 0.84;
    // A virtual call inside a constructor resolves to AppDrawer's own panelRadii, so an override
    // in a further subclass would not reach the glass.
    options.radii = panelRadii();
    auto* glass = new GlassSurface(content, options);
    glass->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    body()->addWidget(glass, 1);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 20, 12, 16);
    column->setSpacing(2);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 4, 10, 14);
    header->setSpacing(12);
    auto* avatar = new Avatar(content);
    m_avatar = avatar;
    header->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = new ElidedLabel({}, 1, content);
    m_name->setObjectName(QStringLiteral("drawerUserName"));
    m_name->setFont(cameraFont(this, 15.5, QFont::DemiBold));
    m_subtitle = new ElidedLabel({}, 1, content);
    m_subtitle->setObjectName(QStringLiteral("drawerUserSubtitle"));
    m_subtitle->setFont(cameraFont(this, 12.5));
    names->addWidget(m_name);
    names->addWidget(m_subtitle);
    header->addLayout(names, 1);
    column->addLayout(header);
    column->addWidget(new Divider(content));
    column->addSpacing(6);

    // The QPointer turns null when the router is destroyed, and the actions then skip navigation.
    // The store is held as a plain pointer and must still be alive when an action runs.
    QPointer<Router> nav(router);
    Store* st = &store;
    // Looked up at click time, and through st rather than m_store, because the drawer may be gone
    // when an action runs.
    auto flow = [st]() -> CaptureFlow& { return CameraServices::of(st->appContext()).captureFlow(); };
    auto push = [nav](const QString& location) {
        return [nav, location] {
            if (nav)
                nav->push(location);
        };
    };
    addEntry(column, QStringLiteral("drawerDispatchReport"), QStringLiteral("campaign_outlined"),
             QStringLiteral("调度上报"), QStringLiteral("报调度事项"), push(QStringLiteral("/dispatch/report")));
    // Scan mode is left before the move to "/home", and is left even when the router is already
    // gone.
    addEntry(column, QStringLiteral("drawerExitCamera"), QStringLiteral("close_rounded"), QStringLiteral("退出相机"),
             QStringLiteral("回到主系统"), [nav, flow] {
                 flow().exitScanMode();
                 if (nav)
                     nav->go(QStringLiteral("/home"));
             });
    addEntry(column, QStringLiteral("drawerAppearance"), QStringLiteral("palette_outlined"), QStringLiteral("外观"),
             QStringLiteral("换主题色"), push(QStringLiteral("/camera/appearance")));
    addEntry(column, QStringLiteral("drawerNotifications"), QStringLiteral("notifications_none_rounded"),
             QStringLiteral("消息通知"), {}, push(QStringLiteral("/notifications")));
    addEntry(column, QStringLiteral("drawerStorage"), QStringLiteral("sd_storage_outlined"),
             QStringLiteral("存储与清理"), QStringLiteral("看占用、清理旧文件"), push(QStringLiteral("/camera/storage")));
    addEntry(column, QStringLiteral("drawerAbout"), QStringLiteral("info_outline_rounded"), QStringLiteral("关于与版本"),
             {}, push(QStringLiteral("/camera/about")));
    // The stretch takes the free height, which pushes the second divider and the sign-out entry to
    // the bottom.
    column->addStretch(1);
    column->addWidget(new Divider(content));
    column->addSpacing(6);
    // Scan mode ends before the logout starts. The task is spawned with the auth notifier as its
    // object, not the drawer, which has been dismissed by this point.
    DrawerItem* signOut = addEntry(column, QStringLiteral("drawerSignOut"), QStringLiteral("logout_rounded"),
                                   QStringLiteral("退出登录"), {}, [st, flow] {
                                       flow().exitScanMode();
                                       // Nobody waits: the sign-in redirect shows "/login"; a
                                       // failure is only printed.
                                       AuthNotifier& auth = st->read(authProvider);
                                       spawn(&auth, auth.logout());
                                   });
    signOut->setTint(QColor::fromRgba(kCameraRedArgb));

    // Needs the avatar and both labels in place, since renderHeader uses them unchecked. The
    // direct call fills the header now; the watch covers later sign-ins and sign-outs.
    store.watch(authProvider, this, [this] { renderHeader(); });
    renderHeader();
}

// Rounds before clamping: a view 400 wide gives 232, 300 gives 174 and is raised to 200, and 500
// gives 290 and is cut to 276.
int AppDrawer::widthOf(int viewWidth) { return std::clamp(int(std::lround(viewWidth * 0.58)), 200, 276); }

// Empty parts are dropped before joining, so a lone role or department carries no separator. With
// neither, the result is empty and renderHeader hides the line.
QString AppDrawer::subtitleOf(const User& user)
{
    QStringList parts;
    if (const QString role = user.roleLabel(); !role.isEmpty())
        parts << role;
    if (user.deptName && !user.deptName->isEmpty())
        parts << *user.deptName;
    return parts.join(QStringLiteral(" · "));
}

// Signed out, the header shows "?" and "未登录". A signed-in user with an empty name also gets "?",
// but the name line stays empty.
void AppDrawer::renderHeader()
{
    const AuthState& state = m_store.read(authProvider).state();
    const std::optional<User>& user = state.user;
    const QString name = user ? user->name : QString();
    // The cast holds because the constructor stores an Avatar here; the member is a plain QWidget
    // pointer since Avatar is local to this source file.
    static_cast<Avatar*>(m_avatar)->setText(name.isEmpty() ? QStringLiteral("?") : name.left(1));
    m_name->setFullText(user ? name : QStringLiteral("未登录"));
    const QString sub = user ? subtitleOf(*user) : QString();
    m_subtitle->setFullText(sub);
    m_subtitle->setVisible(!sub.isEmpty());
    applyColours();
}

// Such an event must not arrive before both labels exist, as applyColours uses them unchecked. The
// base class receives the event in either case.
void AppDrawer::changeEvent(QEvent* e)
{
    // The theme of the page the drawer opened from arrives after it is built.
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange)
        applyColours();
    SideDrawer::changeEvent(e);
}

// Runs on each header refresh and theme change, so a label's style sheet is set only when its text
// differs; setting one makes Qt restyle the widget. HexArgb keeps the colour's alpha in the sheet.
void AppDrawer::applyColours()
{
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor subColour = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
    const QString name = QStringLiteral("color: %1;").arg(scheme.onSurface.name(QColor::HexArgb));
    const QString sub = QStringLiteral("color: %1;").arg(subColour.name(QColor::HexArgb));
    if (m_name->styleSheet() != name)
        m_name->setStyleSheet(name);
    if (m_subtitle->styleSheet() != sub)
        m_subtitle->setStyleSheet(sub);
}

QString AppDrawer::avatarText() const { return static_cast<Avatar*>(m_avatar)->text(); }
QString AppDrawer::nameText() const { return m_name->accessibleName(); }
// isVisibleTo asks whether the label would show if the drawer did, so the answer is also right
// before the drawer itself is on screen.
QString AppDrawer::subtitleText() const { return m_subtitle->isVisibleTo(this) ? m_subtitle->accessibleName() : QString(); }

// The item is created without a parent; adding it to the layout hands it to the widget that layout
// belongs to, which then owns it. The returned pointer is for further setup, such as the tint.
DrawerItem* AppDrawer::addEntry(QLayout* layout, const QString& objectName, const QString& icon,
                                const QString& title, const QString& subtitle, std::function<void()> action)
{
    auto* item = new DrawerItem(icon, title, subtitle);
    item->setObjectName(objectName);
    connect(item, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        // Every entry closes the drawer first; the action then runs without it (a copy: the
        // drawer and this connection may be gone by then).
        const std::function<void()> run = action;
        dismiss();
        run();
    });
    layout->addWidget(item);
    return item;
}

// Pins the panel to the area's left edge at full height; an area 400 wide gives a panel 232 wide.
QRect AppDrawer::panelGeometry(const QRect& area) const
{
    return QRect(area.x(), area.y(), widthOf(area.width()), area.height());
}

void AppDrawer::paintEvent(QPaintEvent*)
{
    // The scrim, and the soft shadow under the panel; the panel paints its own glass.
    QPainter p(this);
    // The scrim goes down first so that the shadow, placed by the panel's current geometry, lies
    // on top of it.
    p.fillRect(rect(), withAlphaF(Qt::black, 0.42));
    BoxDecoration shadow;
    shadow.radius = 24;
    shadow.shadows = BrandColors::softShadow(this);
    AppStyles::paint(p, QRectF(panel()->geometry()), shadow);
}

#include "moc_app_drawer.cpp"
