/*
 * Shows dispatch matters as a board of status columns and opens a matter in a dialog where its
 * state can be changed. Choosing a chip moves the page's store watch to that category's report
 * list. An answer from the store then runs through renderList() and showBoard(), which rebuilds
 * the columns if the list differs from the one on display. The statistics have a watch of their
 * own and are drawn apart from the board. In the dialog, renderActions() picks the buttons from
 * the matter's status and the signed-in user's roles, and the requests behind them go through
 * act(), one at a time.
 */
#include "pages/dispatch/dispatch_workspace_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/dispatch_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/media_thumbnail.h"
#include "widgets/status_badge.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/painted_text.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/tap_card.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>


namespace {

// Turns a missing category into a usable name part. WorkspaceChip builds its object name from this
// and the page's chip() looks it up by the same rule, so both have to go through here. A category
// whose code were "overview" would collide with the overview chip.
QString workspaceKeyName(const std::optional<QString>& category)
{
    return category ? *category : QStringLiteral("overview");
}

// A filter chip of the workspace: gold when chosen; the overview's also carries the count of
// the list the board shows.
class WorkspaceChip : public ChipButton {
public:
    WorkspaceChip(const QString& label, const std::optional<QString>& category, QWidget* parent)
        : ChipButton(label, parent)
    {
        setObjectName(QStringLiteral("chip_") + workspaceKeyName(category));
        // An invalid QVariant removes the dynamic property, so style rules that select on it stop
        // matching.
        setProperty("chip", QVariant()); // drawn here entirely
        // Exclusivity works among siblings, which is why the chips have to share one parent
        // widget.
        setAutoExclusive(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // No value takes the number away. The width depends on the number, hence updateGeometry()
    // beside update(): a repaint alone would leave the layout with the old width.
    void setCount(std::optional<qsizetype> count)
    {
        m_count = count;
        setAccessibleName(count ? text() + QLatin1Char(' ') + QString::number(*count) : text());
        updateGeometry();
        update();
    }
    std::optional<qsizetype> count() const { return m_count; }

    // Padding of 14 on both sides, plus a gap of 6 before the number. With a label 24 wide and a
    // number 14 wide: 24 + 28 = 52, then + 14 + 6 = 72. paintEvent() uses the same gap and centres
    // the content, so here x becomes (72 - 44) / 2 = 14.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(chipFont());
        int w = fm.horizontalAdvance(text()) + 28;
        if (m_count)
            w += fm.horizontalAdvance(QString::number(*m_count)) + 6;
        return {w, 30};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        const qreal edge = hasFocus() ? 2 : 1;
        p.setPen(QPen(on ? AppColors::gold() : AppColors::border(), edge));
        p.setBrush(on ? PaletteColor(ColorRole::Gold, 0.2).resolve() : AppColors::surface());
        // A pen is centred on its path, so the box is pulled in by half its width to keep the
        // outline inside the widget. With focus the edge is 2, the inset 1, and a chip 30 high
        // gets a box of 28 with round ends of radius 14.
        const QRectF box = QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setFont(chipFont());
        const QFontMetrics fm(chipFont());
        const QString number = m_count ? QString::number(*m_count) : QString();
        const int textWidth = fm.horizontalAdvance(text());
        const int total = textWidth + (m_count ? fm.horizontalAdvance(number) + 6 : 0);
        qreal x = (width() - total) / 2.0;
        p.setPen(on ? AppColors::gold() : AppColors::text2());
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (m_count) {
            x += textWidth + 6;
            p.setPen(on ? AppColors::gold() : PaletteColor(ColorRole::Text2, 0.7).resolve());
            p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, number);
        }
    }

private:
    // One font for both measuring and painting. If sizeHint() and paintEvent() used different
    // ones, the text would no longer fit the width asked for.
    static QFont chipFont() { return appFont(12, QFont::DemiBold); }

    std::optional<qsizetype> m_count;
};

// A painted box: a fill and an outline in palette colours, corners r8.
class WorkspaceBox : public QWidget {
public:
    // The colours are kept unresolved and looked up in paintEvent(), so a repaint is enough to
    // follow a palette change. Without an outline the box is drawn with no pen.
    WorkspaceBox(PaletteColor fill, std::optional<PaletteColor> outline, QWidget* parent)
        : QWidget(parent), m_fill(fill), m_outline(outline)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(m_outline ? QPen(m_outline->resolve(), 1) : QPen(Qt::NoPen));
        p.setBrush(m_fill.resolve());
        // The half pixel puts the 1 px outline wholly inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    PaletteColor m_fill;
    std::optional<PaletteColor> m_outline;
};

// An icon and a text beside it, both in text2.
QWidget* workspaceIconText(const QString& icon, const QString& text, QWidget* parent)
{
    auto* pair = new QWidget(parent);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new IconView(icon, 13, ColorRole::Text2, pair));
    auto* label = new PaintedText(text, 11, ColorRole::Text2, QFont::Normal, pair);
    // The text takes the spare width, so the icon stays at the left edge when the pair is
    // stretched, as on the card's time line.
    row->addWidget(label, 1);
    return pair;
}

// One matter on the board. Urgent (and not done): a red stripe and border; done: a faded frame
// and the title struck through.
class WorkspaceCard : public TapCard {
public:
    // The card is a snapshot of the matter: it has no update method, and a changed list gets new
    // cards from showBoard(). The category chip appears in the overview alone, since elsewhere the
    // board holds a single category.
    WorkspaceCard(const DispatchReport& m, bool overview, std::function<void()> open, QWidget* parent)
        : TapCard(styleOf(m), std::move(open), parent), m_urgent(m.isUrgent())
    {
        setObjectName(QStringLiteral("matterCard_%1").arg(m.id));
        setAccessibleName(m.title + QLatin1Char(' ') + DispatchReport::statusLabel(m.status));
        QVBoxLayout* col = body();
        col->setSpacing(6);

        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        if (overview)
            first->addWidget(dispatchCategoryChip(m.category, 9, this), 0, Qt::AlignTop);
        auto* title = new ElidedLabel(m.title, 2, this);
        title->setObjectName(QStringLiteral("cardTitle"));
        QFont font = appFont(13, QFont::DemiBold);
        // The strike-out has to be set on the font before setFont(), because the label receives a
        // copy.
        font.setStrikeOut(m.isDone());
        title->setFont(font);
        title->setProperty("fg", AppPalette::roleName(m.isDone() ? ColorRole::Text2 : ColorRole::Text));
        first->addWidget(title, 1);
        col->addLayout(first);

        QString who = m.reporterName;
        if (!m.location.isEmpty())
            who += QStringLiteral(" · ") + m.location;
        col->addWidget(workspaceIconText(QStringLiteral("person"), who, this));

        auto* third = new QHBoxLayout;
        third->addWidget(workspaceIconText(QStringLiteral("schedule"), TimeFmt::relative(m.createdAt), this), 1);
        if (!m.photos.isEmpty()) {
            QWidget* photos = workspaceIconText(QStringLiteral("photo_camera"), QString::number(m.photos.size()), this);
            photos->setObjectName(QStringLiteral("cardPhotos"));
            third->addWidget(photos);
        }
        col->addLayout(third);

        auto* fourth = new QHBoxLayout;
        // Three outcomes: a named assignee gives the gold pill, an open matter without one gives
        // the warning text, and a done matter without one leaves this side of the row empty.
        if (m.assigneeName) {
            auto* follow = new Pill(QStringLiteral("跟进：") + *m.assigneeName, ColorRole::Gold, Pill::Kind::Tinted, this);
            follow->setObjectName(QStringLiteral("cardAssignee"));
            follow->setFontPixelSize(10);
            follow->setBorderOpacity(0);
            fourth->addWidget(follow);
        } else if (!m.isDone()) {
            auto* unassigned = new PaintedText(QStringLiteral("待指派"), 9, ColorRole::Warning, QFont::DemiBold, this);
            unassigned->setObjectName(QStringLiteral("cardUnassigned"));
            fourth->addWidget(unassigned);
        }
        fourth->addStretch(1);
        if (m.progressCount > 0) {
            auto* progress = new PaintedText(QStringLiteral("进度+%1").arg(m.progressCount), 10,
                                             PaletteColor(ColorRole::Text2, 0.8), QFont::Normal, this);
            progress->setObjectName(QStringLiteral("cardProgress"));
            fourth->addWidget(progress);
        }
        col->addLayout(fourth);
    }

    bool isUrgent() const { return m_urgent; }

protected:
    // The stripe is painted after the base class has drawn the card, otherwise the card's fill
    // would cover it. Clipping to the rounded box, whose radius 8 matches the one in styleOf(),
    // keeps the stripe from sticking out at the corners.
    void paintEvent(QPaintEvent* e) override
    {
        TapCard::paintEvent(e);
        if (!m_urgent)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect box = boxRect();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(box), 8, 8);
        p.setClipPath(clip);
        // The stripe is 3 wide and at most 92 high: a box of 70 is striped to its full height, one
        // of 120 down to 92.
        p.fillRect(QRectF(box.left(), box.top(), 3, std::min(92, box.height())), AppColors::danger());
    }

private:
    // Static because it supplies an argument to the base constructor, when this object's own
    // members do not exist yet.
    static Style styleOf(const DispatchReport& m)
    {
        Style s;
        s.color = m.isDone() ? PaletteColor(ColorRole::Surface, 0.5) : PaletteColor(ColorRole::Surface);
        s.borderColor = m.isUrgent() ? PaletteColor(ColorRole::Danger, 0.5) : PaletteColor(ColorRole::Border);
        s.radius = 8;
        s.padding = 10;
        return s;
    }

    bool m_urgent;
};

// A status column: its head (icon, label, count) over a box of its cards.
QWidget* workspaceColumn(const DispatchStatus& status, const QList<DispatchReport>& matters, bool overview,
                         const std::function<void(const DispatchReport&)>& open, QWidget** box, QWidget* parent)
{
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("column_") + status.code);
    column->setFixedWidth(DispatchWorkspacePage::kColumnWidth);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto* head = new WorkspaceBox(status.color.withOpacity(0.08), std::nullopt, column);
    head->setObjectName(QStringLiteral("columnHead"));
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(10, 8, 10, 8);
    headRow->setSpacing(6);
    headRow->addWidget(new IconView(status.icon, 16, status.color, head));
    headRow->addWidget(new PaintedText(status.label, 13, status.color, QFont::Bold, head));
    auto* badge = new Pill(QString::number(matters.size()), status.color, Pill::Kind::Tinted, head);
    badge->setObjectName(QStringLiteral("columnCount"));
    badge->setFont(appFont(10, QFont::Bold));
    badge->setFillOpacity(0.15);
    badge->setBorderOpacity(0);
    headRow->addWidget(badge);
    headRow->addStretch(1);
    head->setAccessibleName(status.label + QLatin1Char(' ') + QString::number(matters.size()));
    col->addWidget(head);

    // This frame is handed back through the box parameter. The page sets its height later in
    // fitBoxes(), so the column fixes its width and leaves the height open.
    auto* frame = new WorkspaceBox(PaletteColor(ColorRole::Surface, 0.4), PaletteColor(ColorRole::Border, 0.6), column);
    frame->setObjectName(QStringLiteral("columnBox"));
    auto* frameCol = new QVBoxLayout(frame);
    frameCol->setContentsMargins(1, 1, 1, 1);
    if (matters.isEmpty()) {
        auto* none = new PaintedText(QStringLiteral("暂无"), 12, PaletteColor(ColorRole::Text2, 0.6), QFont::Normal, frame);
        none->setObjectName(QStringLiteral("columnEmpty"));
        none->setAlignment(Qt::AlignCenter);
        frameCol->addWidget(none, 1);
    } else {
        // Cards scroll inside their own column, so a long one does not move the others. With the
        // widget resizable, the list follows the width of the viewport and needs no horizontal
        // bar.
        auto* scroll = new QScrollArea(frame);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QWidget(scroll);
        list->setProperty("transparentViewport", true);
        auto* cards = new QVBoxLayout(list);
        cards->setContentsMargins(4, 4, 4, 4);
        cards->setSpacing(0); // the cards' shadow room keeps them apart
        // The click handler captures the callback and the matter by value. The list belongs to the
        // caller, and a reference into it could dangle by the time the card is clicked.
        for (const DispatchReport& m : matters)
            cards->addWidget(new WorkspaceCard(m, overview, [open, m] { open(m); }, list));
        // Keeps a few cards at the top instead of letting them spread over the height of the box.
        cards->addStretch(1);
        scroll->setWidget(list);
        frameCol->addWidget(scroll, 1);
    }
    col->addWidget(frame);
    *box = frame;
    return column;
}

} // namespace

// ---- the detail dialog ------------------------------------------------------------------------

DispatchWorkspaceDialog::DispatchWorkspaceDialog(Store& store, DispatchReport card, QWidget* parent)
    : DispatchDetailDialog(store, std::move(card), parent)
{
    setObjectName(QStringLiteral("matterDialog"));
    // The heading is made once from the card the dialog was opened with; renderRecord() does not
    // rebuild it.
    auto* heading = new QWidget(panel());
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(dispatchCategoryChip(shown().category, 11, heading), 0, Qt::AlignTop);
    auto* title = new ElidedLabel(shown().title, 2, heading);
    title->setObjectName(QStringLiteral("detailTitle"));
    title->setFont(appFont(15, QFont::DemiBold));
    title->setProperty("fg", AppPalette::roleName(ColorRole::Text));
    row->addWidget(title, 1);
    setHeading(heading);

    // Has to come before start(): renderRecord() ends in renderActions(), which uses the widgets
    // created here without a null check.
    buildActions();
    addCloseButton();
    // The names fill the assignment box, whose row stays hidden for everyone else, so no request
    // is made for them.
    if (canAssign())
        spawn(this, fetchAssignees());
    start();
}

// Reads the sign-in state anew at each call, so the permission checks follow the present user. A
// user still held in the state after signing out does not count, because isLoggedIn decides.
std::optional<User> DispatchWorkspaceDialog::currentUser() const
{
    const AuthState& auth = store().read(authProvider).state();
    return auth.isLoggedIn ? auth.user : std::nullopt;
}

bool DispatchWorkspaceDialog::isPrivileged() const
{
    const std::optional<User> user = currentUser();
    return user && user->isAdmin();
}

// Being a dispatcher is not enough to assign others; one of these three roles is needed.
bool DispatchWorkspaceDialog::canAssign() const
{
    const std::optional<User> user = currentUser();
    return user && (user->isAdmin() || user->isLeader() || user->isDeptLeader());
}

// Asks for two things: the role, and that the matter is free or already the user's own. An admin
// passes both. With a matter assigned to user 7, dispatcher 7 may claim it, dispatcher 9 may not,
// and an admin may.
bool DispatchWorkspaceDialog::canClaim(const DispatchReport& matter) const
{
    const std::optional<User> user = currentUser();
    if (!user || !(user->isDispatcher() || isPrivileged()))
        return false;
    return !matter.assigneeId || *matter.assigneeId == user->id || isPrivileged();
}

// Unlike canClaim() this does not look at the dispatcher role: being the assignee suffices. With
// no assignee, the admin is the one user who passes.
bool DispatchWorkspaceDialog::isProcessorOf(const DispatchReport& matter) const
{
    const std::optional<User> user = currentUser();
    return (user && matter.assigneeId && *matter.assigneeId == user->id) || isPrivileged();
}

// Creates the controls for all states once and leaves visibility and enabling to renderActions().
// Because they are not rebuilt with the record, a half-typed progress text and a chosen assignee
// survive a new rendering.
void DispatchWorkspaceDialog::buildActions()
{
    m_actions = new QWidget(panel());
    m_actions->setObjectName(QStringLiteral("actionArea"));
    auto* col = new QVBoxLayout(m_actions);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(10);

    auto* claim = new FilledActionButton(QStringLiteral("开始处理（自领跟进）"), ColorRole::Gold, 42, m_actions);
    claim->setTextColor(ColorRole::Bg);
    m_claim = claim;
    m_claim->setObjectName(QStringLiteral("claimButton"));
    m_claim->setAccessibleName(m_claim->text());
    // Copied out so that the handlers below hold a plain number and no reference into the record.
    const qint64 id = shown().id;
    connect(m_claim, &QPushButton::clicked, this, [this, id] {
        // The request carries the new status and no assignee. The true at the end makes act()
        // finish the dialog once the request succeeds.
        spawn(this, act([id](DispatchActions& a) { return a.updateStatus(id, QStringLiteral("processing")); }, true));
    });
    col->addWidget(m_claim);

    m_progressBox = new QWidget(m_actions);
    m_progressBox->setObjectName(QStringLiteral("progressBox"));
    auto* progressCol = new QVBoxLayout(m_progressBox);
    progressCol->setContentsMargins(0, 0, 0, 0);
    progressCol->setSpacing(8);
    m_progressField = new QLineEdit(m_progressBox);
    m_progressField->setObjectName(QStringLiteral("progressField"));
    m_progressField->setPlaceholderText(QStringLiteral("更新进度（一句话）"));
    m_progressField->setAccessibleName(QStringLiteral("更新进度（一句话）"));
    progressCol->addWidget(m_progressField);
    auto* progressButtons = new QHBoxLayout;
    progressButtons->setSpacing(8);
    auto* submit = new FilledActionButton(QStringLiteral("提交进度"), ColorRole::Surface2, 40, m_progressBox);
    submit->setTextColor(ColorRole::Text);
    m_submitProgress = submit;
    m_submitProgress->setObjectName(QStringLiteral("submitProgressButton"));
    m_submitProgress->setAccessibleName(m_submitProgress->text());
    connect(m_submitProgress, &QPushButton::clicked, this, &DispatchWorkspaceDialog::submitProgress);
    progressButtons->addWidget(m_submitProgress, 1);
    auto* done = new FilledActionButton(QStringLiteral("闭环完成"), ColorRole::Success, 40, m_progressBox);
    done->setTextColor(ColorRole::Bg);
    m_closeMatter = done;
    m_closeMatter->setObjectName(QStringLiteral("closeMatterButton"));
    m_closeMatter->setAccessibleName(m_closeMatter->text());
    connect(m_closeMatter, &QPushButton::clicked, this, [this, id] {
        spawn(this, act([id](DispatchActions& a) { return a.updateStatus(id, QStringLiteral("done")); }, true));
    });
    progressButtons->addWidget(m_closeMatter, 1);
    progressCol->addLayout(progressButtons);
    col->addWidget(m_progressBox);

    m_assignRow = new QWidget(m_actions);
    m_assignRow->setObjectName(QStringLiteral("assignRow"));
    auto* assignRow = new QHBoxLayout(m_assignRow);
    assignRow->setContentsMargins(0, 0, 0, 0);
    assignRow->setSpacing(8);
    QLabel* assignLabel = roleLabel(QStringLiteral("指派给："), 13, "text2", m_assignRow);
    assignRow->addWidget(assignLabel);
    m_assignee = new QComboBox(m_assignRow);
    m_assignee->setObjectName(QStringLiteral("assigneeBox"));
    m_assignee->setPlaceholderText(QStringLiteral("选择调度员"));
    m_assignee->setAccessibleName(QStringLiteral("指派给"));
    m_assignee->setProperty("bg", AppPalette::roleName(ColorRole::Surface2));
    assignLabel->setBuddy(m_assignee);
    // activated fires for a choice made by the user, not for changes made in code. Filling the
    // list and resetting its index in fetchAssignees() therefore cannot set m_chosenAssignee.
    connect(m_assignee, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_chosenAssignee = m_assignee->itemData(index).toLongLong();
        // Enables the assign button, which stays disabled until there is a choice.
        renderActions();
    });
    assignRow->addWidget(m_assignee, 1);
    m_assign = new QPushButton(QStringLiteral("指派"), m_assignRow);
    m_assign->setObjectName(QStringLiteral("assignButton"));
    m_assign->setProperty("variant", QStringLiteral("text"));
    m_assign->setProperty("fg", AppPalette::roleName(ColorRole::Gold));
    m_assign->setCursor(Qt::PointingHandCursor);
    connect(m_assign, &QPushButton::clicked, this, [this, id] {
        if (!m_chosenAssignee)
            return;
        // The choice is copied at the moment of the click, so picking another name while the
        // request runs does not alter what is sent.
        const qint64 assignee = *m_chosenAssignee;
        spawn(this, act([id, assignee](DispatchActions& a) { return a.assign(id, assignee); }, true));
    });
    assignRow->addWidget(m_assign);
    col->addWidget(m_assignRow);

    m_sendBack = new QPushButton(QStringLiteral("退回待处理"), m_actions);
    m_sendBack->setObjectName(QStringLiteral("sendBackButton"));
    m_sendBack->setProperty("variant", QStringLiteral("text"));
    m_sendBack->setProperty("fg", AppPalette::roleName(ColorRole::Warning));
    m_sendBack->setCursor(Qt::PointingHandCursor);
    connect(m_sendBack, &QPushButton::clicked, this, [this, id] {
        spawn(this, act([id](DispatchActions& a) { return a.updateStatus(id, QStringLiteral("pending")); }, true));
    });
    col->addWidget(m_sendBack, 0, Qt::AlignLeft);

    tail()->addWidget(m_actions);
}

// Fills the column from shown() in reading order: description, reporter, assignee, photos,
// progress. The widgets are parented to the column's own widget, so they belong to the part being
// rendered, unlike the lasting action area.
void DispatchWorkspaceDialog::renderRecord(QVBoxLayout* column)
{
    QWidget* box = column->parentWidget();
    const DispatchReport& r = shown();
    addSpinnerIfWaiting(column, box);
    addDescription(column, box);
    QString reported = QStringLiteral("上报：%1 · %2").arg(r.reporterName, TimeFmt::relative(r.createdAt));
    if (!r.location.isEmpty())
        reported += QStringLiteral(" · ") + r.location;
    QLabel* reporter = roleLabel(reported, 11, "text2", box);
    reporter->setObjectName(QStringLiteral("detailReporter"));
    reporter->setWordWrap(true);
    column->addWidget(reporter);
    addAssignee(column, 11, box);
    if (!r.photos.isEmpty()) {
        auto* photos = new QWidget(box);
        photos->setObjectName(QStringLiteral("detailPhotos"));
        auto* flow = new FlowLayout(photos, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        const MediaServices services = mediaServicesOf(store().appContext());
        for (qsizetype i = 0; i < r.photos.size(); ++i) {
            MediaThumbnailOptions options;
            options.size = 72;
            // A thumbnail gets the full list and its own position, not just its path. The index
            // counts from 0, the spoken name from 1: the first photo is index 0 and "照片 1".
            options.allPaths = r.photos;
            options.index = int(i);
            auto* thumb = new MediaThumbnail(r.photos[i], services, options, photos);
            thumb->setAccessibleName(QStringLiteral("照片 %1").arg(i + 1));
            flow->addWidget(thumb);
        }
        column->addWidget(photos);
    }
    addDispatchProgress(column, r.progress, QStringLiteral("暂无进度记录"), box);
    // The buttons depend on status and assignee, so they are brought in line whenever the record
    // is drawn.
    renderActions();
}

// Pending offers the claim, processing the progress box, done the way back; assigning is open in
// the first two. A leader who is neither dispatcher nor admin sees just the assign row on a
// pending matter. Visibility follows the record, while enabling follows m_acting, so buttons stay
// in place but are inert during a request.
void DispatchWorkspaceDialog::renderActions()
{
    const DispatchReport& r = shown();
    m_claim->setVisible(r.status == u"pending" && canClaim(r));
    m_progressBox->setVisible(r.status == u"processing" && isProcessorOf(r));
    m_assignRow->setVisible(!r.isDone() && canAssign());
    m_sendBack->setVisible(r.isDone() && isProcessorOf(r));
    // isVisibleTo() asks whether a control would show if the area did. isVisible() would be false
    // while the dialog is not on screen yet or the area is hidden, and the area, once hidden,
    // could not come back.
    m_actions->setVisible(m_claim->isVisibleTo(m_actions) || m_progressBox->isVisibleTo(m_actions)
                          || m_assignRow->isVisibleTo(m_actions) || m_sendBack->isVisibleTo(m_actions));
    m_claim->setEnabled(!m_acting);
    m_submitProgress->setEnabled(!m_acting);
    m_closeMatter->setEnabled(!m_acting);
    m_assign->setEnabled(!m_acting && m_chosenAssignee.has_value());
    m_sendBack->setEnabled(!m_acting);
    m_assign->setAccessibleName(QStringLiteral("指派"));
    m_sendBack->setAccessibleName(QStringLiteral("退回待处理"));
}

// Runs alongside the dialog, which may be gone before the answer arrives. The service is therefore
// a local held in the coroutine, and members are touched again only after the check on self. A
// failed request ends like an empty answer.
QCoro::Task<void> DispatchWorkspaceDialog::fetchAssignees()
{
    QPointer<DispatchWorkspaceDialog> self(this);
    DispatchService service = store().read(dispatchServiceProvider);
    QList<DispatchAssignee> people;
    try {
        people = co_await service.getAssignees();
    } catch (const std::exception&) {
        // The choice stays empty, without a message.
    }
    if (!self)
        co_return;
    for (const DispatchAssignee& person : people)
        m_assignee->addItem(person.name, QVariant::fromValue(person.id));
    // Leaves the box on its placeholder with nobody preselected, in step with m_chosenAssignee,
    // which a fill does not set.
    m_assignee->setCurrentIndex(-1);
}

// Surrounding blanks are cut, and a text of blanks alone sends nothing. The false keeps the dialog
// open, so further progress can be added; the field is cleared in act() after success, so a failed
// text is still there to send again.
void DispatchWorkspaceDialog::submitProgress()
{
    const QString text = m_progressField->text().trimmed();
    if (text.isEmpty())
        return;
    const qint64 id = shown().id;
    spawn(this, act([id, text](DispatchActions& a) { return a.addProgress(id, text); }, false));
}

// Common path of the dialog's changes: lock, request, then finish, redraw or report the failure.
// The call is taken by value so that the coroutine keeps its captured ids and text while
// suspended.
QCoro::Task<void> DispatchWorkspaceDialog::act(ActionCall call, bool closes)
{
    // Buttons are disabled during a request, but this check is what guarantees a single one: a
    // second call returns without sending anything.
    if (m_acting)
        co_return;
    QPointer<DispatchWorkspaceDialog> self(this);
    // Passed to the call by reference, so it has to live until the request is over. As a local of
    // this coroutine it stays alive across the co_await.
    DispatchActions actions = store().read(dispatchActionsProvider);
    // Set before renderActions(), which reads it to disable the buttons.
    m_acting = true;
    renderActions();
    QCoro::Task<void> request = call(actions);
    // The result is a message on failure and empty on success, so the branches below test it and
    // need no try block.
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request));
    // Taken away by a navigation meanwhile: the runner showed a failure on the window.
    if (!self || isClosed())
        co_return;
    m_acting = false;
    if (failure) {
        // With m_acting back to false this enables the buttons again for another try. The typed
        // text and the chosen assignee are left alone.
        renderActions();
        showSnackBar(this, *failure);
    } else if (closes) {
        // No renderActions() in this branch: the buttons stay disabled while the dialog goes away.
        finish(true);
    } else {
        m_progressField->clear();
        rerender();
    }
}

// ---- the page -------------------------------------------------------------------------------

DispatchWorkspacePage::DispatchWorkspacePage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("dispatchWorkspacePage"));
    // The icon reloads the shown list only; the statistics follow the changes.
    PageHead head = addPageHead(this, QStringLiteral("调度工作台"), ctx.router,
                                [this] { m_store.invalidate(dispatchReportsProvider(m_category)); });
    // The reload callback reads m_category when it runs, not when it is created, so this one
    // button serves whichever category is chosen.
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("refreshButton"));

    // The statistics and the month.
    auto* top = new QWidget(this);
    auto* topCol = new QVBoxLayout(top);
    topCol->setContentsMargins(12, 8, 12, 4);
    topCol->setSpacing(6);
    m_statsRow = new QWidget(top);
    m_statsRow->setObjectName(QStringLiteral("statsRow"));
    auto* statsRow = new QHBoxLayout(m_statsRow);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(8);
    // The order is a contract with renderStats(), which fills the pills by index: 0 received
    // today, 1 in progress, 2 closed today.
    const std::pair<const char*, ColorRole> stats[] = {
        {"statToday", ColorRole::Gold}, {"statProcessing", ColorRole::Warning}, {"statDone", ColorRole::Success}};
    for (const auto& [name, role] : stats) {
        auto* pill = new Pill(QString(), role, Pill::Kind::Tinted, m_statsRow);
        pill->setObjectName(QString::fromLatin1(name));
        pill->setFontPixelSize(11);
        pill->setFillOpacity(0.12);
        pill->setBorderOpacity(0);
        pill->setRadius(6);
        statsRow->addWidget(pill);
        m_statTexts << pill;
    }
    statsRow->addStretch(1);
    topCol->addWidget(m_statsRow);
    auto* month = new PaintedText(QString(), 11, PaletteColor(ColorRole::Text2, 0.8), QFont::Normal, top);
    month->setObjectName(QStringLiteral("monthLine"));
    // renderStats() casts this back to PaintedText without a check, so the widget stored here has
    // to be of that class.
    m_monthLine = month;
    topCol->addWidget(m_monthLine);
    head.column->addWidget(top);

    // The category chips, sideways.
    auto* chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("chipScroll"));
    chipScroll->setFixedHeight(44);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setWidgetResizable(true);
    auto* chipStrip = new QWidget(chipScroll);
    chipStrip->setProperty("transparentViewport", true);
    auto* chipRow = new QHBoxLayout(chipStrip);
    chipRow->setContentsMargins(12, 4, 12, 10); // the bottom room takes the scroll bar of a narrow window
    chipRow->setSpacing(8);
    // The overview must stay first: renderList() takes the first chip as the one that carries the
    // count.
    QList<std::pair<QString, std::optional<QString>>> chips{{QStringLiteral("总览"), std::nullopt}};
    for (const DispatchCategory& c : dispatchCategories())
        chips.append({c.label, c.code});
    for (const auto& [label, key] : chips) {
        auto* chip = new WorkspaceChip(label, key, chipStrip);
        // A copy for the handler to capture; key itself refers into the chips list, which ends
        // with this constructor.
        const std::optional<QString> category = key;
        connect(chip, &QAbstractButton::clicked, this, [this, category] { selectCategory(category); });
        chipRow->addWidget(chip);
        m_chips << chip;
    }
    chipRow->addStretch(1);
    chipScroll->setWidget(chipStrip);
    head.column->addWidget(chipScroll);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    head.column->addWidget(divider);

    // The order matters from here on: selectCategory() renders at once and needs both the chips
    // and the board view.
    buildBoard();
    head.column->addWidget(m_boardView, 1);

    m_store.watch(dispatchStatsProvider, this, [this] { renderStats(); });
    // The watch reports later changes; this call draws the state that is already there.
    renderStats();
    selectCategory(std::nullopt);
}

DispatchWorkspacePage::~DispatchWorkspacePage() = default;

// Null for a category without a chip.
ChipButton* DispatchWorkspacePage::chip(const std::optional<QString>& category) const
{
    for (ChipButton* c : m_chips)
        if (c->objectName() == QStringLiteral("chip_") + workspaceKeyName(category))
            return c;
    return nullptr;
}

// Searches the current board alone, so a board being discarded is not found. Null before the first
// list arrives and while the list is empty, because there are no columns then.
QWidget* DispatchWorkspacePage::column(const QString& status) const
{
    return m_columns ? m_columns->findChild<QWidget*>(QStringLiteral("column_") + status) : nullptr;
}

// Sets up the lasting parts: the empty state stays in the stack for good, while the columns are
// replaced by showBoard(). A null m_columns means that no columns are up.
void DispatchWorkspacePage::buildBoard()
{
    m_boardArea = new QWidget;
    m_boardStack = new QStackedLayout(m_boardArea);
    m_empty = new EmptyState(QStringLiteral("暂无调度事项"), QStringLiteral("support_agent"), m_boardArea);
    m_empty->setObjectName(QStringLiteral("emptyBoard"));
    m_boardStack->addWidget(m_empty);
    m_columns = nullptr;
    m_boardView = new AsyncView(m_boardArea, this);
    m_boardView->setObjectName(QStringLiteral("boardView"));
    // A retry after a failure goes through the refresh button, so both start the same reload.
    connect(m_boardView, &AsyncView::retryRequested, this, [this] { m_refresh->trigger(); });
    // The boxes follow the board's height, which the statistics' rows change too.
    m_boardView->installEventFilter(this);
}

void DispatchWorkspacePage::selectCategory(std::optional<QString> category)
{
    // The test on m_shown matters as much as the category. The constructor's first call asks for
    // the overview, which an empty m_category already equals; without the test it would return
    // before setting up the watch. It also lets a click on the chosen chip through while no list
    // has been shown for it.
    if (m_shown && category == m_category)
        return;
    // The provider is keyed by category, so the old watch has to be dropped before m_category
    // changes; afterwards its key would be lost and the old list would go on calling renderList().
    m_store.unwatch(dispatchReportsProvider(m_category), this);
    m_category = std::move(category);
    // Brings the chips in line when the change comes from code and not from a click. An exclusive
    // button ignores being unchecked, so the old chip is released when the new one is set.
    for (ChipButton* c : m_chips)
        c->setChecked(c == chip(m_category));
    // Forgets the old list so that showBoard() builds afresh. Otherwise two categories with equal
    // lists would count as the same board.
    m_shown.reset();
    m_store.watch(dispatchReportsProvider(m_category), this, [this] { renderList(); });
    // The new category may already have a list in the store, so it is drawn now without waiting
    // for a change.
    renderList();
}

void DispatchWorkspacePage::renderList()
{
    const auto& q = m_store.read(dispatchReportsProvider(m_category));
    const QList<DispatchReport>* list = q.valueOrNull();
    // Without a value the number disappears from the chip instead of showing 0; an empty list does
    // show 0.
    static_cast<WorkspaceChip*>(m_chips.first())->setCount(list ? std::optional<qsizetype>(list->size()) : std::nullopt);
    m_boardView->render(q, [this](const QList<DispatchReport>& matters) { showBoard(matters); });
}

void DispatchWorkspacePage::showBoard(const QList<DispatchReport>& matters)
{
    const bool overview = !m_category.has_value();
    // A reload keeps the board as it is until another answer comes.
    if (m_shown && m_shownOverview == overview && (m_shown->isSharedWith(matters) || *m_shown == matters))
        return;
    // QList shares its data on copying, so this is cheap, and the same list coming again passes
    // the isSharedWith() test above without comparing the matters one by one.
    m_shown = matters;
    m_shownOverview = overview;
    if (m_columns) {
        m_boardStack->removeWidget(m_columns);
        discardWidget(m_columns, this);
        m_columns = nullptr;
    }
    // fitBoxes() walks this list on every resize, so the boxes of the discarded board must be out
    // of it before anything else happens.
    m_columnBoxes.clear();
    if (matters.isEmpty()) {
        m_boardStack->setCurrentWidget(m_empty);
        return;
    }
    auto* scroll = new QScrollArea(m_boardArea);
    scroll->setObjectName(QStringLiteral("boardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* strip = new QWidget(scroll);
    strip->setProperty("transparentViewport", true);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 10, 12, 0);
    row->setSpacing(kColumnGap);
    // The this-> is required: inside its own initialiser the bare name would mean the lambda
    // variable, not the method.
    const auto open = [this](const DispatchReport& m) { this->open(m); };
    // One column per known status, in the order of dispatchStatuses(), built even when no matter
    // has that status. Within a column the matters keep the order of the list, and one with a
    // status outside that set appears in no column.
    for (const DispatchStatus& status : dispatchStatuses()) {
        QList<DispatchReport> inColumn;
        for (const DispatchReport& m : matters)
            if (m.status == status.code)
                inColumn << m;
        QWidget* box = nullptr;
        row->addWidget(workspaceColumn(status, inColumn, overview, open, &box, strip), 0, Qt::AlignTop);
        m_columnBoxes << box;
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    m_columns = scroll;
    m_boardStack->addWidget(m_columns);
    m_boardStack->setCurrentWidget(m_columns);
    // The new boxes have no fixed height yet, and replacing the columns need not resize the view,
    // so the resize handler cannot be relied on here.
    fitBoxes();
    orderTabByLayout(this);
}

void DispatchWorkspacePage::renderStats()
{
    const auto& q = m_store.read(dispatchStatsProvider);
    // Nothing while the first load runs, nothing after a failure; a reload keeps the figures.
    const DispatchStats* stats = q.hasError() ? nullptr : q.valueOrNull();
    m_statsRow->setVisible(stats != nullptr);
    // Hidden first and shown again at the end, so each early return leaves the line out of sight.
    m_monthLine->setVisible(false);
    if (!stats)
        return;
    const QString texts[] = {QStringLiteral("今日接报 ") + stats->todayTotal, QStringLiteral("处理中 ") + stats->processing,
                             QStringLiteral("今日闭环 ") + stats->todayDone};
    for (int i = 0; i < 3; ++i) {
        m_statTexts[i]->setText(texts[i]);
        m_statTexts[i]->setAccessibleName(texts[i]);
    }
    if (stats->monthByCategory.isEmpty())
        return;
    QStringList entries;
    // The figures are joined as the text they arrive in. Two entries, 甲 with 3 and 乙 with 5, give
    // "本月：甲 3 · 乙 5".
    for (const DispatchMonthCount& entry : stats->monthByCategory) {
        const QString label = entry.category ? DispatchReport::categoryLabel(*entry.category) : QString();
        entries << label + QLatin1Char(' ') + entry.count;
    }
    static_cast<PaintedText*>(m_monthLine)->setText(QStringLiteral("本月：") + entries.join(QStringLiteral(" · ")));
    m_monthLine->setVisible(true);
}

// A new dialog for each opening, started from the card's copy of the matter. Nothing here reloads
// the board afterwards; a changed list reaches it through the watch set in selectCategory().
void DispatchWorkspacePage::open(const DispatchReport& matter)
{
    auto* dialog = new DispatchWorkspaceDialog(m_store, matter);
    m_dialog = dialog;
    spawn(this, showOverlay(this, dialog));
}

// The view's height() already has its new value when the resize event passes here. The event is
// handed on to the base class, so the view still lays itself out.
bool DispatchWorkspacePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_boardView && event->type() == QEvent::Resize)
        fitBoxes();
    return QWidget::eventFilter(watched, event);
}

// Gives the boxes of all columns one height: what the view leaves after kBoxAllowance, but no less
// than 120. If 400 is left the boxes get 400, if 90 is left they get 120. With no columns up the
// loop does nothing.
void DispatchWorkspacePage::fitBoxes()
{
    const int h = std::max(120, m_boardView->height() - kBoxAllowance);
    for (QWidget* box : m_columnBoxes)
        box->setFixedHeight(h);
}

#include "moc_dispatch_workspace_page.cpp"
