/*
 * Shows the users as a table of painted cards, filtered by a keyword and a role, and lets them be
 * added and deleted. The applied filter lives in m_keyword and m_role; followFilter moves the
 * store watch to the matching query, and render passes its result through m_shown into
 * UserListModel, from which the delegate paints. The delegate and the view take the delete icon's
 * place from the same function, so the picture and the click area agree. Mouse, Delete key and
 * row-button hook all end in deleteRequested, which the page answers with confirmDelete. After a
 * change adminUsersProvider is invalidated as a whole, not just for the filter on screen.
 */
#include "pages/admin/user_management_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "models/user.h"
#include "pages/admin/add_user_dialog.h"
#include "pages/admin/admin_page_parts.h"
#include "providers/admin_provider.h"
#include "state/store.h"
#include "widgets/list_query_view.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kUserRowHeight = 52;
// Shared by the delegate, the click area and the header, so the action column stays aligned in all
// three.
constexpr int kUserActionWidth = 40;
constexpr int kUserRowInset = 12; // the card's margin in the row, and the text's in the card

// The four text columns and the action column of a row's (or the header's) inner box.
struct UserColumns {
    QRect unit, name, phone, role, action;
};

// Shares the width left of the action column in the ratio 2:2:3:2, nine parts in all. An inner
// width of 400 leaves 360, giving 80, 80, 120 and 80. Divisions round down: 405 leaves 365, giving
// 81, 81, 121 and 81, and the odd pixel stays free before the action column. The header repeats
// these weights, so change both together.
UserColumns userColumnsIn(const QRect& inner)
{
    UserColumns c;
    // QRect::right() is left plus width minus 1, hence the + 1: for an inner box from 0 to 399 the
    // column starts at 360 and ends at 399.
    c.action = QRect(inner.right() - kUserActionWidth + 1, inner.top(), kUserActionWidth, inner.height());
    const int free = inner.width() - kUserActionWidth;
    int x = inner.left();
    // Each call moves x on, so the order of the calls below is the order of the columns.
    auto take = [&](int weight) {
        const QRect r(x, inner.top(), free * weight / 9, inner.height());
        x += r.width();
        return r;
    };
    c.unit = take(2);
    c.name = take(2);
    c.phone = take(3);
    c.role = take(2);
    return c;
}

// Trims 12 pixels at each side and 3 above and below, so a row of 52 holds a card of 46 and
// neighbouring cards are 6 apart. Both painting and hit testing start from this box.
QRect userCardRect(const QRect& rowRect)
{
    return rowRect.adjusted(kUserRowInset, 3, -kUserRowInset, -3);
}

// Paints the whole row itself without calling the base class, so the style's own selection and
// hover look does not appear; the focused row is marked by its border. It works only on a
// UserListModel set directly on the view.
class UserRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is the same for each row, which the view's uniform item sizes depend on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kUserRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect card = userCardRect(option.rect);
        QPainterPath path;
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
        // under antialiasing.
        path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        QColor border = AppColors::border();
        border.setAlphaF(0.5);
        p->fillPath(path, AppColors::surface());
        p->setPen((option.state & QStyle::State_HasFocus) ? QPen(AppColors::gold(), 1) : QPen(border, 1));
        p->drawPath(path);

        // The right margin of 4 matches the one in actionRect, so the text columns end where the
        // icon's box begins.
        const UserColumns c = userColumnsIn(card.adjusted(kUserRowInset, 0, -4, 0));
        // Leaves 6 pixels free at the right so that neighbouring columns do not touch, and
        // shortens the text to that reduced width using the font it is drawn in.
        auto text = [&](const QRect& r, const QString& s, const QFont& font, const QColor& color) {
            p->setFont(font);
            p->setPen(color);
            const QRect box = r.adjusted(0, 0, -6, 0);
            p->drawText(box, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font).elidedText(s, Qt::ElideRight, box.width()));
        };
        text(c.unit, index.data(UserListModel::DeptRole).toString(), appFont(12), AppColors::text2());
        text(c.name, index.data(Qt::DisplayRole).toString(), appFont(13, QFont::DemiBold), AppColors::text());

        const QString phone = index.data(UserListModel::PhoneRole).toString();
        QRect phoneBox = c.phone;
        if (phone != u"-") {
            AppIcons::paint(*p, QRectF(phoneBox.left(), phoneBox.center().y() - 7, 14, 14), QStringLiteral("phone"),
                            AppColors::text2());
            // 14 pixels of icon and 4 of gap.
            phoneBox.setLeft(phoneBox.left() + 18);
        }
        text(phoneBox, phone, appFont(12), AppColors::text());

        // The role's badge: the colour at 10 % as fill, 30 % as border, the label in it.
        const AdminUser& user = static_cast<const UserListModel*>(index.model())->user(index.row());
        const QColor roleColor = UserManagementPage::roleColor(user.role).resolve();
        const QFont badgeFont = appFont(10, QFont::DemiBold);
        const QString label = index.data(UserListModel::RoleLabelRole).toString();
        // Adds 14 pixels of padding to the label and stops 4 short of the column's width. In a
        // column of 80, a label of 40 gives a badge of 54; a label of 90 would need 104, is held
        // at 76, and its text is then shortened to fit 68.
        const int badgeWidth = qMin(QFontMetrics(badgeFont).horizontalAdvance(label) + 14, c.role.width() - 4);
        const QRectF badge(c.role.left(), c.role.center().y() - 10, badgeWidth, 20);
        QPainterPath pill;
        pill.addRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        QColor fill = roleColor, edge = roleColor;
        fill.setAlphaF(0.10);
        edge.setAlphaF(0.30);
        p->fillPath(pill, fill);
        p->setPen(QPen(edge, 1));
        p->drawPath(pill);
        p->setFont(badgeFont);
        p->setPen(roleColor);
        p->drawText(badge, Qt::AlignCenter, QFontMetrics(badgeFont).elidedText(label, Qt::ElideRight, badgeWidth - 8));

        // Taken from the view's function and not from c.action, so the icon is painted in the very
        // box that clicks are tested against.
        const QRect action = UserListView::actionRect(option.rect);
        // The lock stands in rows that cannot be deleted; its larger inset makes it smaller than
        // the delete icon.
        if (index.data(UserListModel::CanDeleteRole).toBool())
            AppIcons::paint(*p, QRectF(action).adjusted(9, 9, -9, -9), QStringLiteral("delete_outline"),
                            AppColors::danger());
        else
            AppIcons::paint(*p, QRectF(action).adjusted(12, 12, -12, -12), QStringLiteral("lock"), AppColors::text2());
        p->restore();
    }
};

} // namespace

// ---- model and view -------------------------------------------------------------------------

void UserListModel::setUsers(const QList<AdminUser>& users)
{
    // A reset makes the views drop their indexes, current row and selection. A row number
    // remembered from before it may name another user afterwards.
    beginResetModel();
    m_users = users;
    endResetModel();
}

// A flat list: rows have no children, so a valid parent has none to report.
int UserListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_users.size());
}

QVariant UserListModel::data(const QModelIndex& index, int role) const
{
    // Guards the list access below; a valid index has no negative row, so the upper bound is the
    // one left to test.
    if (!index.isValid() || index.row() >= m_users.size())
        return {};
    const AdminUser& u = m_users[index.row()];
    // The delegate compares with this same dash to decide about the phone icon, so the two must
    // stay equal.
    const QString phone = u.phone.isEmpty() ? QStringLiteral("-") : u.phone;
    switch (role) {
    case Qt::DisplayRole:
        return u.name;
    case Qt::AccessibleTextRole:
        // One spoken line for the row, since the painted columns are not separate items: unit,
        // name, phone and role, joined by full-width commas.
        return QStringList{UserManagementPage::unitText(u), u.name, phone, u.roleLabel()}.join(QStringLiteral("，"));
    case Qt::AccessibleDescriptionRole:
        return UserManagementPage::canDelete(u) ? QStringLiteral("按 Delete 键删除") : QStringLiteral("管理员不可删除");
    case Qt::ToolTipRole:
        // Only a row that cannot be deleted explains itself; an invalid value means no tooltip.
        return UserManagementPage::canDelete(u) ? QVariant() : QStringLiteral("管理员不可删除");
    case UserIdRole:
        return u.id;
    case DeptRole:
        return UserManagementPage::unitText(u);
    case PhoneRole:
        return phone;
    case RoleLabelRole:
        return u.roleLabel();
    case CanDeleteRole:
        return UserManagementPage::canDelete(u);
    default:
        return {};
    }
}

UserListView::UserListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("userTable"));
    setAccessibleName(QStringLiteral("用户列表"));
    setItemDelegate(new UserRowDelegate(this));
    // Lets the view measure one row for all of them, which holds because the delegate's height is
    // fixed.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The delete icon is the row's one button: Delete presses it, Enter lists it.
    RowButtons::Hooks hooks;
    // A row that cannot be deleted offers no button. For the others the rectangle comes from
    // actionRect, the same place a mouse click is tested against.
    hooks.buttons = [this](int row) -> QList<RowButton> {
        const QModelIndex index = model()->index(row, 0);
        if (!index.data(UserListModel::CanDeleteRole).toBool())
            return {};
        return {{QStringLiteral("删除"), actionRect(visualRect(index))}};
    };
    // The button's name is ignored because a row has just this one.
    hooks.press = [this](int row, const QString&) { Q_EMIT deleteRequested(row); };
    hooks.moreKeys = [](int) { return QStringLiteral("Delete 键：删除"); };
    RowButtons::attach(this, std::move(hooks));
}

// Gives the icon's box for a row's rectangle. For a row from 0 to 399 the card's right edge is
// 387, and the box runs from 344 to 383, the same as the action column of userColumnsIn.
QRect UserListView::actionRect(const QRect& rowRect)
{
    const QRect card = userCardRect(rowRect);
    return {card.right() - 4 - kUserActionWidth + 1, card.top(), kUserActionWidth, card.height()};
}

// Only a left release inside the icon's box of a deletable row asks for deletion, and it then
// skips the base class. Everything else, a click on a lock included, gets the usual list handling.
void UserListView::mouseReleaseEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && index.isValid() && index.data(UserListModel::CanDeleteRole).toBool()
        && actionRect(visualRect(index)).contains(e->position().toPoint())) {
        Q_EMIT deleteRequested(index.row());
        return;
    }
    QListView::mouseReleaseEvent(e);
}

// Delete works on the current row, which need not be the one under the mouse. On a row that cannot
// be deleted, or with no current row, the key goes on to the base class.
void UserListView::keyPressEvent(QKeyEvent* e)
{
    const QModelIndex index = currentIndex();
    if (e->key() == Qt::Key_Delete && index.isValid() && index.data(UserListModel::CanDeleteRole).toBool()) {
        Q_EMIT deleteRequested(index.row());
        return;
    }
    QListView::keyPressEvent(e);
}

// ---- the page -------------------------------------------------------------------------------

PaletteColor UserManagementPage::roleColor(const QString& role)
{
    // Codes are compared exactly, case included, and a code not listed here ends in the muted text
    // colour at the bottom.
    if (role == u"admin" || role == u"ops")
        return ColorRole::Danger;
    if (role == u"dept_leader")
        return QColor(0xE0, 0x7B, 0x3C);
    if (role == u"driver")
        return ColorRole::Success;
    if (role == u"leader")
        return ColorRole::Gold;
    if (role == u"safety_officer")
        return ColorRole::Warning;
    if (role == u"dispatcher")
        return ColorRole::Info;
    if (role == u"applicant")
        return QColor(0x9B, 0x7F, 0xD4);
    if (role == u"repair_shop")
        return QColor(0x4E, 0xA5, 0xD9);
    if (role == u"external_repair")
        return QColor(0xE8, 0x94, 0x3A);
    return ColorRole::Text2;
}

// The single rule behind the icon, the mouse, the Delete key, the row button and the spoken hints.
// It looks at the role alone: ops shares the admin's badge colour but can be deleted.
bool UserManagementPage::canDelete(const AdminUser& user)
{
    return user.role != u"admin";
}

// A department takes precedence over a shop when a user has both, and a user with neither shows a
// dash.
QString UserManagementPage::unitText(const AdminUser& user)
{
    if (user.deptName)
        return *user.deptName;
    if (user.shopName)
        return *user.shopName;
    return QStringLiteral("-");
}

// Builds the filter bar, the header and the list in that order. followFilter comes last because it
// uses the clear button and, through render, m_shown and the model behind it.
UserManagementPage::UserManagementPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("userManagementPage"));
    m_add = new IconButton(QStringLiteral("person_add"), ColorRole::Gold, QStringLiteral("添加用户"));
    m_add->setObjectName(QStringLiteral("addUserPageButton"));
    connect(m_add, &QToolButton::clicked, this, [this] { openAddDialog(); });
    QVBoxLayout* column = addAdminPageHead(this, QStringLiteral("人员管理"), m_ctx.router, m_add);

    // Filter bar: the search box takes the free width, the role drop-down beside it.
    auto* filters = new QWidget(this);
    auto* filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(16, 10, 16, 10);
    filterRow->setSpacing(10);
    auto* searchBox = new QFrame(filters);
    searchBox->setObjectName(QStringLiteral("userSearchBox"));
    searchBox->setProperty("bg", QStringLiteral("surface2"));
    searchBox->setAttribute(Qt::WA_StyledBackground);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 0, 4, 0);
    searchRow->setSpacing(6);
    searchRow->addWidget(new IconView(QStringLiteral("search"), 18, ColorRole::Text2, searchBox));
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("userSearchField"));
    m_search->setPlaceholderText(QStringLiteral("搜索姓名/手机号"));
    m_search->setAccessibleName(QStringLiteral("搜索姓名/手机号"));
    m_search->setFrame(false);
    searchRow->addWidget(m_search, 1);
    m_clear = new IconButton(QStringLiteral("close"), ColorRole::Text2, QStringLiteral("清除"), 28, searchBox);
    m_clear->setObjectName(QStringLiteral("userSearchClear"));
    searchRow->addWidget(m_clear);
    filterRow->addWidget(searchBox, 1);
    m_roleBox = new QComboBox(filters);
    m_roleBox->setObjectName(QStringLiteral("userRoleFilter"));
    m_roleBox->setAccessibleName(QStringLiteral("角色筛选"));
    // Added without data, so choosing it yields an invalid value, which the handler below turns
    // into no role filter.
    m_roleBox->addItem(QStringLiteral("全部角色"));
    for (const RoleInfo& r : User::roles())
        m_roleBox->addItem(r.label, r.code);
    filterRow->addWidget(m_roleBox);
    addUnseenLabel(m_roleBox, QStringLiteral("角色筛选"));
    column->addWidget(filters);

    // The keyword is applied on Enter and not with each keystroke, so text still being typed does
    // not change the query.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_keyword = m_search->text().trimmed();
        followFilter();
    });
    // Empties both the visible text and the applied keyword; clearing the text alone would leave
    // the list filtered.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_search->clear();
        m_keyword.clear();
        followFilter();
    });
    // Connected only after the items are in: adding the first one moves the index from -1 to 0,
    // which would otherwise run followFilter before the list exists.
    connect(m_roleBox, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant code = m_roleBox->currentData();
        m_role = code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt;
        followFilter();
    });

    // Header, with the rows' columns.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("userTableHeader"));
    auto* headerRow = new QHBoxLayout(header);
    // Lines the titles up with the cards: 24 at the left is the card's margin plus the text's, and
    // 16 at the right is the card's 12 plus the 4 inside it.
    headerRow->setContentsMargins(2 * kUserRowInset, 6, 2 * kUserRowInset - 8, 6);
    headerRow->setSpacing(0);
    // The numbers are the weights of userColumnsIn, used here as layout stretches.
    const std::pair<const char*, int> titles[] = {{"归属部门", 2}, {"姓名", 2}, {"手机号", 3}, {"角色", 2}};
    for (const auto& [title, weight] : titles) {
        auto* label = new QLabel(QString::fromUtf8(title), header);
        label->setFont(appFont(11));
        label->setProperty("fg", QStringLiteral("text2"));
        headerRow->addWidget(label, weight);
    }
    auto* actionTitle = new QLabel(QStringLiteral("操作"), header);
    actionTitle->setFont(appFont(11));
    actionTitle->setProperty("fg", QStringLiteral("text2"));
    // A fixed width leaves the rest to the four weighted titles, as in the rows.
    actionTitle->setFixedWidth(kUserActionWidth);
    actionTitle->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(actionTitle);
    column->addWidget(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("fg", QStringLiteral("border"));
    column->addWidget(divider);

    m_listPage = new QWidget;
    // The table is added first and the empty notice second; the callback below picks them by
    // index, 0 and 1.
    auto* stack = new QStackedLayout(m_listPage);
    m_model = new UserListModel(this);
    m_table = new UserListView;
    m_table->setModel(m_model);
    stack->addWidget(m_table);
    m_empty = new QLabel(QStringLiteral("暂无用户"));
    m_empty->setObjectName(QStringLiteral("usersEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("fg", QStringLiteral("text2"));
    stack->addWidget(m_empty);
    m_view = new AsyncView(m_listPage, this);
    // The callback receives the list and fills the model before it chooses the page of the stack.
    m_shown = std::make_unique<ListQueryView<AdminUser>>(
        m_view, [](const QString& message) { return message; },
        [this, stack](const QList<AdminUser>& users) {
            m_model->setUsers(users);
            stack->setCurrentIndex(users.isEmpty() ? 1 : 0);
        });
    m_view->setObjectName(QStringLiteral("userListView"));
    // The filter is read when retry is pressed, so the query shown at that moment is the one
    // fetched again.
    connect(m_view, &AsyncView::retryRequested, this,
            [this] { m_ctx.store->invalidate(adminUsersProvider(filter())); });
    // The row is turned into a user at once, and confirmDelete takes it by value, so a refresh
    // during the question cannot shift the deletion to another user.
    connect(m_table, &UserListView::deleteRequested, this,
            [this](int row) { spawn(this, confirmDelete(m_model->user(row))); });
    column->addWidget(m_view, 1);

    // Neither keyword nor role has been chosen yet, so this concerns the unfiltered list. It runs
    // before followFilter, whose render reads the query afterwards.
    refetchIfFailed(*m_ctx.store, adminUsersProvider(filter()));
    followFilter();
}

UserManagementPage::~UserManagementPage() = default;

// An empty keyword is left unset, so clearing the search leads back to the same query as before
// any search.
UserFilter UserManagementPage::filter() const
{
    UserFilter f;
    f.role = m_role;
    if (!m_keyword.isEmpty())
        f.keyword = m_keyword;
    return f;
}

QToolButton* UserManagementPage::clearButton() const
{
    return m_clear;
}

// Has to be called after each change of m_keyword or m_role. Otherwise the watch would stay on the
// old query while render reads the new one.
void UserManagementPage::followFilter()
{
    // Follows the applied keyword and not the text in the box, so the button appears after Enter.
    m_clear->setVisible(!m_keyword.isEmpty());
    delete m_watch; // drops the watch of the previous filter
    // Serves as the context of the watch, giving it a lifetime shorter than the page's.
    m_watch = new QObject(this);
    m_ctx.store->watch(adminUsersProvider(filter()), m_watch, [this] { render(); });
    // Shows the new query's present state at once, without waiting for its next change.
    render();
}

// Builds the key from the current filter on each call, so the list on screen belongs to the filter
// now applied.
void UserManagementPage::render()
{
    m_shown->render(m_ctx.store->read(adminUsersProvider(filter())));
}

void UserManagementPage::openAddDialog()
{
    // The callback given to the dialog may run after the page is gone. It tests this pointer and
    // then leaves the store alone.
    QPointer<UserManagementPage> self(this);
    Store* store = m_ctx.store;
    // Every filter's list may hold the new user, the one on screen included.
    auto* dialog = new AddUserDialog(store, [self, store] {
        if (self)
            store->invalidate(adminUsersProvider);
    });
    // The page and dialog go in as parameters, which are kept in the coroutine's frame; captures
    // would end with the temporary lambda while the overlay is still being awaited.
    spawn(this, [](QPointer<UserManagementPage> page, AddUserDialog* dialog) -> QCoro::Task<void> {
        co_await showOverlay(page, dialog);
    }(self, dialog));
}

// Takes a copy of the user, so the name asked about and the id sent belong together even if the
// list reloads in between.
QCoro::Task<void> UserManagementPage::confirmDelete(AdminUser user)
{
    QPointer<UserManagementPage> self(this);
    const QString question = QStringLiteral("删除用户「%1」？\n此操作不可恢复。").arg(user.name);
    const bool confirmed = co_await confirmAdminDelete(this, question);
    // Without the page m_ctx cannot be read, so a page destroyed during the question ends the
    // deletion just as a refusal does.
    if (!self || !confirmed)
        co_return;
    // Taken before the second wait, so the lists can be invalidated without the page.
    Store* store = m_ctx.store;
    AdminActions& actions = store->read(adminActionsProvider);
    QCoro::Task<QString> request = actions.deleteUser(user.id);
    const std::optional<QString> failure = co_await failureOf(std::move(request));
    if (!failure)
        store->invalidate(adminUsersProvider); // gone whether or not the page still shows
    // Only a failure is announced; after a success the reloaded list is the answer. The page is
    // checked again because it may have gone during the request.
    if (self && failure)
        showColoredSnackBar(this, *failure, ColorRole::Danger);
}

#include "moc_user_management_page.cpp"
