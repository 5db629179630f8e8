/*
 * Builds the home page's side menu: a header with the signed-in user, a scrolling list of rows and
 * a sign-out tile fixed below it. A static table pairs every row with a test on the user, and the
 * rows that pass are turned into tiles, dividers and the export group. A click on an entry closes
 * the drawer before the router moves. Signing out instead leaves the drawer open and runs as a
 * coroutine that works on its own copies, since the drawer and the home page may be gone when it
 * resumes.
 */
#include "pages/home/home_drawer.h"

#include "models/user.h"
#include "navigation/sign_in_access.h"
#include "theme/app_theme.h"
#include "core/spawn.h"
#include "state/store.h"
#include "pages/home/widgets/export_drawer_group.h"
#include "widgets/ui/app_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Management in the drawer's sense: the admins and the three office roles.
bool drawerIsManagement(const User& u)
{
    // Two row tests build on this. A role added here gains the parking row and loses the off-duty
    // report and the task board.
    return u.isAdmin() || u.role == u"leader" || u.role == u"dept_leader" || u.role == u"dispatcher";
}

// `r` with its right corners rounded (only the top one when `topOnly`); the left edge meets
// the window's.
QPainterPath drawerRoundedRight(const QRectF& r, qreal radius, bool topOnly)
{
    // The shapes added below overlap, and the winding rule keeps the overlaps filled where the
    // default odd-even rule would cut holes. simplified() then merges them into one outline.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(r, radius, radius);
    // Squares the left corners by covering all but the last `radius` of the width: 264 of 280 for
    // a radius of 16.
    path.addRect(QRectF(r.left(), r.top(), r.width() - radius, r.height()));
    // Covers everything below the top `radius`, which squares the lower right corner too.
    if (topOnly)
        path.addRect(QRectF(r.left(), r.top() + radius, r.width(), r.height() - radius));
    return path.simplified();
}

// Waits for the sign-out; the home page that opened the drawer, if it still lives, then shows
// the sign-in page (the router's redirect has usually gone there already).
QCoro::Task<> drawerSignOut(SignInAccess signIn, QPointer<Router> router, QPointer<QWidget> home)
{
    // The parameters are taken by value so that they live in the coroutine while it waits. Without
    // a signOut function it goes straight on to the page change.
    if (signIn.signOut)
        co_await signIn.signOut();
    // Tested only after the wait, because either object may have been destroyed during it, which
    // leaves its QPointer null.
    if (home && router)
        router->go(QStringLiteral("/login"));
}

enum class DrawerRowKind { Entry, Divider, ExportGroup };

// The table fills these fields by position, so their order matters and a new one belongs at the
// end with a default. A divider or the export group gives only the first two; the rest are read
// for entries alone.
struct DrawerRowSpec {
    DrawerRowKind kind;
    bool (*shown)(const User&);
    const char16_t* title = nullptr;
    const char* icon = nullptr;
    const char16_t* target = nullptr;
    ColorRole iconColor = ColorRole::Gold;
};

bool drawerAlways(const User&) { return true; }
bool drawerDriver(const User& u) { return u.role == u"driver"; }
bool drawerShop(const User& u) { return u.role == u"repair_shop"; }
// A driver who is not an admin passes this test and drawerNotManagement, and so gets the parking
// row as well as the off-duty report. A dispatcher passes only this one.
bool drawerManagementOrDriver(const User& u) { return drawerIsManagement(u) || drawerDriver(u); }
bool drawerNotManagement(const User& u) { return !drawerIsManagement(u); }
bool drawerApplicant(const User& u) { return u.isApplicant(); }
bool drawerAdmin(const User& u) { return u.isAdmin(); }
bool drawerSafety(const User& u) { return u.role == u"safety_officer"; }
bool drawerPhotoHistory(const User& u) { return u.canViewPhotoHistory(); }

constexpr DrawerRowKind kEntry = DrawerRowKind::Entry;
constexpr DrawerRowKind kLine = DrawerRowKind::Divider;

// The rows between the header and sign-out, in order.
const DrawerRowSpec kDrawerRows[] = {
    {kEntry, drawerAlways, u"首页", "home", u"/home"},
    {kLine, drawerAlways},
    {kEntry, drawerDriver, u"发起报修", "add_circle_outline", u"/repair/report"},
    {kEntry, drawerDriver, u"我的报修", "list", u"/repair/my-orders"},
    {kEntry, drawerShop, u"待接工单", "inbox", u"/repair/pending-accept"},
    {kEntry, drawerShop, u"我的工单", "list", u"/repair/shop-orders"},
    {kLine, drawerManagementOrDriver},
    {kEntry, drawerManagementOrDriver, u"车辆停放位置", "local_parking", u"/inspection/parking-overview"},
    {kLine, drawerNotManagement},
    {kEntry, drawerNotManagement, u"下班报备", "nightlight_outlined", u"/duty/report"},
    {kEntry, drawerNotManagement, u"任务看板", "view_kanban", u"/tasks/board"},
    {kLine, drawerAlways},
    {kEntry, drawerAlways, u"报备全览", "view_list_outlined", u"/duty/board"},
    {kEntry, drawerAlways, u"调度上报", "campaign_outlined", u"/dispatch/report"},
    {kLine, drawerDriver},
    {kEntry, drawerDriver, u"点检", "assignment_turned_in", u"/inspection/morning-check"},
    {kEntry, drawerDriver, u"考勤", "access_time", u"/inspection/attendance"},
    {kEntry, drawerDriver, u"配件库存", "inventory_2", u"/inspection/parts"},
    {kLine, drawerApplicant},
    {kEntry, drawerApplicant, u"用车申请", "engineering", u"/machinery/apply"},
    {kEntry, drawerApplicant, u"我的申请", "list", u"/machinery/my-applications"},
    {kEntry, drawerApplicant, u"费用统计", "monetization_on", u"/machinery/cost-stats"},
    {kLine, drawerAdmin},
    {kEntry, drawerAdmin, u"调度看板", "dashboard_customize", u"/machinery/kanban"},
    {kEntry, drawerAdmin, u"派车-全部申请", "assignment", u"/machinery/all"},
    {kEntry, drawerAdmin, u"派车-已派车", "receipt_long", u"/machinery/dispatched"},
    {kLine, drawerDriver},
    {kEntry, drawerDriver, u"派车任务", "local_shipping", u"/machinery/driver-tasks"},
    {kLine, drawerSafety},
    {kEntry, drawerSafety, u"隐患闭环", "report_problem", u"/hazard/list", ColorRole::Danger},
    {kEntry, drawerSafety, u"考核通报", "assignment_late", u"/safety/assessment/list", ColorRole::Danger},
    {DrawerRowKind::ExportGroup, drawerAlways},
    {kLine, drawerAlways},
    {kEntry, drawerPhotoHistory, u"照片历史", "photo_library", u"/photos"},
    {kEntry, drawerAlways, u"每日一测", "quiz", u"/admin/quiz"},
    {kLine, drawerAlways},
    {kEntry, drawerAlways, u"消息通知", "mail", u"/notifications", ColorRole::Text2},
};

// A block in one palette colour, its right corners rounded by `radius` (only the top one when
// `topOnly`): the drawer's own background over the kit's surface panel, and the header that
// meets its rounded edge; a divider is square.
class DrawerFill : public QWidget {
public:
    // With a radius of 0 the block is a plain rectangle and `topOnly` has no effect.
    DrawerFill(ColorRole color, qreal radius, QWidget* parent, bool topOnly = true)
        : QWidget(parent), m_color(color), m_radius(radius), m_topOnly(topOnly)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_radius <= 0) {
            p.fillRect(rect(), AppColors::color(m_color));
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(drawerRoundedRight(rect(), m_radius, m_topOnly), AppColors::color(m_color));
    }

private:
    // The role is kept rather than a colour, and is looked up again at every paint.
    ColorRole m_color;
    qreal m_radius;
    bool m_topOnly;
};

QWidget* drawerDivider(QWidget* parent)
{
    auto* line = new DrawerFill(ColorRole::Border, 0, parent);
    line->setObjectName(QStringLiteral("drawerDivider"));
    line->setFixedHeight(1);
    return line;
}

// The round gold avatar with the name's first character.
class DrawerAvatar : public QWidget {
public:
    // Without a name the mark stands in for the letter. If that is empty too, m_letter stays empty
    // and paintEvent() draws the person icon.
    DrawerAvatar(const QString& name, const QString& emptyNameMark, QWidget* parent)
        : QWidget(parent), m_letter(name.isEmpty() ? emptyNameMark : name.left(1))
    {
        setObjectName(QStringLiteral("drawerAvatar"));
        // The letter is painted and not held by a label, so this property is the way to read it
        // from outside.
        setProperty("mark", m_letter);
        setFixedSize(44, 44);
        setAccessibleName(name);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::gold());
        p.drawEllipse(rect());
        if (m_letter.isEmpty()) {
            // An inset of 11 on each side of the 44 square leaves a centred icon of 22.
            AppIcons::paint(p, QRectF(rect()).adjusted(11, 11, -11, -11), QStringLiteral("person"), Qt::white);
            return;
        }
        p.setPen(Qt::white);
        p.setFont(appFont(18, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// The home page's rows for `user`.
QList<HomeDrawerRow> homeDrawerRowsFor(const User& user)
{
    QList<HomeDrawerRow> rows;
    // Rows are tested one by one, dividers included, and keep the table's order. A divider does
    // not follow the entries below it, so when a group's test changes, its divider's test must be
    // changed as well.
    for (const DrawerRowSpec& spec : kDrawerRows) {
        if (!spec.shown(user))
            continue;
        HomeDrawerRow row;
        switch (spec.kind) {
        case DrawerRowKind::Divider:
            row.kind = HomeDrawerRow::Kind::Divider;
            break;
        case DrawerRowKind::ExportGroup:
            row.kind = HomeDrawerRow::Kind::ExportGroup;
            break;
        case DrawerRowKind::Entry:
            row.title = QString::fromUtf16(spec.title);
            row.icon = QString::fromLatin1(spec.icon);
            row.target = QString::fromUtf16(spec.target);
            row.iconColor = spec.iconColor;
            break;
        }
        rows << row;
    }
    return rows;
}

} // namespace

HomeDrawerTile::HomeDrawerTile(const QString& icon, const QString& title, PaletteColor iconColor,
                               PaletteColor textColor, QWidget* parent)
    : QPushButton(title, parent), m_icon(icon), m_iconColor(iconColor), m_textColor(textColor)
{
    setObjectName(QStringLiteral("drawerItem"));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFlat(true);
    setAttribute(Qt::WA_Hover); // repaint the hover wash on enter and leave
    setMinimumHeight(40);
}

// The row is painted by hand, so its size is fixed here and not worked out from the button's
// style. The layout stretches the width.
QSize HomeDrawerTile::sizeHint() const
{
    return QSize(240, 40);
}

void HomeDrawerTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The button's own painting is replaced entirely, so pressed, hovered and focused states show
    // only through this wash. Without hasFocus() a keyboard user could not see which row is
    // current.
    if (isDown() || underMouse() || hasFocus()) {
        QColor wash = AppColors::text();
        wash.setAlphaF(isDown() ? 0.12 : 0.06);
        p.fillRect(rect(), wash);
    }
    // Centres the 20 high icon: in a row of 40 it starts at 10.
    AppIcons::paint(p, QRectF(16, (height() - 20) / 2.0, 20, 20), m_icon, m_iconColor.resolve());
    p.setPen(m_textColor.resolve());
    p.setFont(appFont(14));
    // The text starts at 56: the left margin of 16, the icon's 20 and a gap of 20.
    p.drawText(rect().adjusted(16 + 20 + 20, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Picks the rows by the user's role and passes no mark, so a user without a name gets the person
// icon.
HomeDrawer::HomeDrawer(const PageContext& ctx, const User& user, QWidget* home, QWidget* parent)
    : HomeDrawer(ctx, user, home, homeDrawerRowsFor(user), QString(), parent)
{
}

HomeDrawer::HomeDrawer(const PageContext& ctx, const User& user, QWidget* home, const QList<HomeDrawerRow>& rows,
                       const QString& emptyNameMark, QWidget* parent)
    : SideDrawer(QString(), parent), m_ctx(ctx), m_home(home)
{
    // `rows` is shown as given, with no test against `user` here, so a caller that brings its own
    // list must filter it first.
    setObjectName(QStringLiteral("homeDrawer"));
    setTitle(QStringLiteral("菜单"));
    // The kit's drawer column: no margins, no trailing stretch; the content fills the panel.
    auto* outer = qobject_cast<QVBoxLayout*>(panel()->layout());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // takeAt() gives up ownership, hence the delete. The spacer test makes sure that a last item
    // holding a widget or a layout is left alone.
    if (outer->count() > 0 && outer->itemAt(outer->count() - 1)->spacerItem())
        delete outer->takeAt(outer->count() - 1);
    // With the trailing stretch gone, the body must take all the spare height, or the background
    // would not reach the bottom.
    outer->setStretchFactor(body(), 1);
    body()->setSpacing(0);

    // Rounds both right corners. The header lies on top with the same radius of 16; a smaller one
    // there would stick out past this curve.
    auto* content = new DrawerFill(ColorRole::Bg, 16, panel(), false);
    body()->addWidget(content, 1);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(0);

    // Header: who is signed in.
    auto* header = new DrawerFill(ColorRole::Surface, 16, content);
    header->setObjectName(QStringLiteral("drawerHeader"));
    auto* headerCol = new QVBoxLayout(header);
    headerCol->setContentsMargins(16, 16, 16, 16);
    headerCol->setSpacing(0);
    headerCol->addWidget(new DrawerAvatar(user.name, emptyNameMark, header), 0, Qt::AlignLeft);
    headerCol->addSpacing(8);
    auto* name = new QLabel(user.name, header);
    name->setObjectName(QStringLiteral("drawerUserName"));
    name->setFont(appFont(14, QFont::DemiBold));
    name->setProperty("fg", QStringLiteral("text"));
    headerCol->addWidget(name);
    auto* role = new QLabel(User::labelOf(user.role), header);
    role->setObjectName(QStringLiteral("drawerUserRole"));
    role->setFont(appFont(12));
    role->setProperty("fg", QStringLiteral("text2"));
    headerCol->addWidget(role);
    col->addWidget(header);

    // The entries, scrolling when they outgrow the window.
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("drawerEntries"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the entries themselves; the panel around them says nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The second selector reaches through the viewport to m_list, so the colour of `content` shows
    // behind the rows.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent; setWidget() below makes the scroll area its owner.
    m_list = new QWidget;
    auto* listCol = new QVBoxLayout(m_list);
    listCol->setContentsMargins(0, 8, 0, 8);
    listCol->setSpacing(0);
    for (const HomeDrawerRow& spec : rows) {
        switch (spec.kind) {
        case HomeDrawerRow::Kind::Divider:
            listCol->addWidget(drawerDivider(m_list));
            break;
        case HomeDrawerRow::Kind::ExportGroup:
            listCol->addWidget(new ExportDrawerGroup(m_ctx, user, m_list));
            break;
        case HomeDrawerRow::Kind::Entry: {
            // The click comes long after this loop, so the lambda keeps its own copy of the target
            // and not a reference to `spec`.
            const QString target = spec.target;
            auto* tile = new HomeDrawerTile(spec.icon, spec.title, spec.iconColor, ColorRole::Text, m_list);
            connect(tile, &QPushButton::clicked, this, [this, target] { open(target); });
            listCol->addWidget(tile);
            break;
        }
        }
    }
    // Takes the spare height, so that a short list stays at the top with its rows unstretched.
    listCol->addStretch(1);
    scroll->setWidget(m_list);
    col->addWidget(scroll, 1);

    // This divider and the sign-out tile sit outside the scroll area: they stay in view however
    // long the list is, and rows() does not return them.
    col->addWidget(drawerDivider(content));
    m_signOut = new HomeDrawerTile(QStringLiteral("logout"), QStringLiteral("退出登录"), ColorRole::Danger,
                                   ColorRole::Danger, content);
    m_signOut->setObjectName(QStringLiteral("drawerSignOut"));
    connect(m_signOut, &QPushButton::clicked, this, [this] {
        if (!m_ctx.store)
            return;
        // Stays open meanwhile; the sign-out's redirect takes it away with the home page.
        const SignInAccess access = m_ctx.store->read(signInAccessProvider);
        // The access, the router and the home page are passed as values, so the coroutine reads
        // nothing from the drawer once it has started.
        spawn(nullptr, drawerSignOut(access, m_ctx.router, m_home));
    });
    col->addWidget(m_signOut);
}

QList<QWidget*> HomeDrawer::rows() const
{
    QList<QWidget*> rows;
    QLayout* layout = m_list->layout();
    // Returns dividers and the export group along with the tiles, in the order shown. The closing
    // stretch has no widget and is skipped.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget())
            rows << w;
    return rows;
}

void HomeDrawer::open(const QString& target)
{
    // Copied before dismiss(), so that nothing below reads a member of a drawer that is already
    // closing. The drawer closes even when there is no router or the target is empty.
    QPointer<Router> router = m_ctx.router;
    dismiss();
    if (!router || target.isEmpty())
        return;
    // Home is gone to rather than stacked on itself. Other pages, such as /duty/board, are pushed,
    // so that Back leads to where the drawer was opened.
    if (target == u"/home")
        router->go(target);
    else
        router->push(target);
}

#include "moc_home_drawer.cpp"
