/*
 * Builds the widgets and lookup tables that a drag-and-drop task board is put together from. A
 * column takes finished cards, puts them in its drop area's list and decides in one private step
 * which of them show, what the count says and whether the empty hint replaces them. A card turns
 * mouse input into either an ordinary button click or a run of drag signals: started, moved,
 * ended. It neither moves itself nor changes its task; whoever listens moves a ghost and lights a
 * drop area. Cards, check controls and assigned rows fix their texts and icons at construction
 * from a copy of the task, so a changed task needs a new widget.
 */
#include "pages/task/task_board_parts.h"

#include "theme/app_theme.h"
#include "models/user.h"
#include "utils/time_fmt.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/painted_text.h"
#include "widgets/ui/pill.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A small chip: the text in its colour on a 15 % tint of it.
Pill* taskChip(const QString& text, PaletteColor color, QWidget* parent)
{
    auto* chip = new Pill(text, color, Pill::Kind::Tinted, parent);
    chip->setFontPixelSize(10);
    chip->setRadius(4);
    chip->setFillOpacity(0.15);
    chip->setBorderOpacity(0);
    return chip;
}

// The due text's colour: late, due today, or neither.
ColorRole taskDueColor(const TaskItem& task, ColorRole otherwise)
{
    // Late is tested first, so it wins should a task count as both late and due today. The caller
    // supplies the fallback because cards and assigned rows use different ones.
    if (task.isOverdue())
        return ColorRole::Danger;
    if (task.isDueToday())
        return ColorRole::Warning;
    return otherwise;
}

// A row of an icon and a text, both in one colour.
QWidget* taskIconLine(const QString& icon, const QString& text, PaletteColor color, int px, int weight,
                      QWidget* parent)
{
    // The order icon, text, stretch is relied on by the card, which inserts a warning icon at
    // index 2, between the text and the stretch.
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new IconView(icon, px + 1, color, line));
    row->addWidget(new PaintedText(text, px, color, weight, line));
    row->addStretch(1);
    return line;
}

} // namespace

// ---- tables ----

const QList<TaskColumnSpec>& taskColumns()
{
    // Built on the first call and then shared by reference. The status strings are the ones the
    // check control, the card and the assigned row compare with, and they become part of the
    // columns' object names, so a renamed status has to change in those places too.
    static const QList<TaskColumnSpec> columns{
        {QStringLiteral("todo"), QStringLiteral("待办"), QStringLiteral("inbox"), ColorRole::Text2},
        {QStringLiteral("doing"), QStringLiteral("进行中"), QStringLiteral("play_circle_outline"), ColorRole::Warning},
        {QStringLiteral("done"), QStringLiteral("已完成"), QStringLiteral("check_circle_outline"), ColorRole::Success},
    };
    return columns;
}

// The match is exact and case-sensitive. Two badges take palette roles, the other two fixed RGB
// values that stay the same whichever palette is active.
std::optional<TaskBadge> taskAssignerBadge(const std::optional<QString>& role)
{
    if (!role)
        return std::nullopt;
    if (*role == u"leader")
        return TaskBadge{QStringLiteral("科级派发"), ColorRole::Gold};
    if (*role == u"dept_leader")
        return TaskBadge{QStringLiteral("处室派发"), QColor(0x4a90d9)};
    if (*role == u"ops")
        return TaskBadge{QStringLiteral("超管派发"), QColor(0x7b68ee)};
    if (*role == u"admin")
        return TaskBadge{QStringLiteral("管理员派发"), ColorRole::Text2};
    return std::nullopt;
}

const QList<TaskLabelColor>& taskLabelColors()
{
    // Each hex text has the form taskHexColor() reads: one leading character, then six digits. The
    // names are plain labels and play no part in the parsing.
    static const QList<TaskLabelColor> colors{
        {QStringLiteral("红"), QStringLiteral("#e05555")}, {QStringLiteral("橙"), QStringLiteral("#e07b3c")},
        {QStringLiteral("黄"), QStringLiteral("#d4a017")}, {QStringLiteral("绿"), QStringLiteral("#5a9e5f")},
        {QStringLiteral("蓝"), QStringLiteral("#4a90d9")}, {QStringLiteral("紫"), QStringLiteral("#7b68ee")},
    };
    return colors;
}

PaletteColor taskHexColor(const QString& labelColor)
{
    if (labelColor.isEmpty())
        return ColorRole::Gold;
    // One number, whatever its length: not a colour name and not QColor's "#rgb" shorthand.
    const QString digits = labelColor.mid(1);
    // The digits are checked by hand because toULongLong() alone would also accept surrounding
    // spaces or a "0x" prefix. A lone "#" leaves no digits and so fails here.
    bool ok = !digits.isEmpty();
    for (const QChar c : digits)
        ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    // The conversion runs only on clean digits and writes ok again: a number too large for 64
    // bits, such as "#" followed by seventeen f's, turns it false and ends in the fallback below.
    const qulonglong value = ok ? digits.toULongLong(&ok, 16) : 0;
    if (!ok) {
        qDebug().noquote() << QStringLiteral("[TaskBoard] 标签颜色解析失败: \"%1\" 不是十六进制数").arg(digits);
        return ColorRole::Gold;
    }
    // Only the low 24 bits count. "#80e05555" gives 0x80e05555, masked to 0xe05555, so a leading
    // pair is dropped instead of being read as transparency.
    return QColor::fromRgb(QRgb(0xff000000u | (value & 0xffffffu)));
}

bool canAssignTasks(const std::optional<User>& user)
{
    // Without a user the test stops at the first operand, before the optional is dereferenced.
    return user && (user->isAdmin() || user->isLeader() || user->isDeptLeader());
}

// ---- check control ----

TaskCheckButton::TaskCheckButton(const TaskItem& task, QWidget* parent) : QAbstractButton(parent)
{
    const bool done = task.status == u"done";
    setObjectName(QStringLiteral("taskCheck"));
    setCheckable(true);
    setChecked(done);
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("完成：") + task.title);
    // The description tells the present state, while the tooltip below names what a click asks
    // for, so the two read as opposites: a done task says "已完成" and offers "标记为待办".
    setAccessibleDescription(done ? QStringLiteral("已完成") : QStringLiteral("未完成"));
    setToolTip(done ? QStringLiteral("标记为待办") : QStringLiteral("标记为已完成"));
}

void TaskCheckButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isChecked())
        AppIcons::paint(p, r, QStringLiteral("check_circle"), AppColors::success());
    else
        AppIcons::paint(p, r, QStringLiteral("radio_button_unchecked"), PaletteColor(ColorRole::Text2, 0.6).resolve());
    // The inset is half the 1.5 px pen, so the ring's outer edge falls exactly on the widget's
    // border and is not cut off.
    if (hasFocus()) {
        p.setPen(QPen(AppColors::gold(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

// ---- card ----

TaskCard::TaskCard(const TaskItem& task, QWidget* parent) : QAbstractButton(parent), m_task(task)
{
    const bool done = task.status == u"done";
    setObjectName(QStringLiteral("taskCard_%1").arg(task.id));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A screen reader hears title, status and, with a due date, the due text as one phrase, since
    // the card is a single button whose labels are separate child widgets.
    QStringList name{task.title, task.statusLabel()};
    if (!task.dueDate.isEmpty())
        name << task.dueText();
    setAccessibleName(name.join(QStringLiteral("，")));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 10, 10);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    m_check = new TaskCheckButton(task, this);
    head->addWidget(m_check, 0, Qt::AlignTop);
    m_title = new ElidedLabel(task.title, 2, this);
    QFont titleFont = appFont(13, QFont::Bold);
    titleFont.setStrikeOut(done);
    m_title->setFont(titleFont);
    m_title->setProperty("fg", done ? QStringLiteral("text2") : QStringLiteral("text"));
    head->addWidget(m_title, 1);
    // Read once: an unreadable colour says so once per card.
    const PaletteColor labelColor = task.labelColor.isEmpty() && task.label.isEmpty() ? PaletteColor(ColorRole::Gold)
                                                                                      : taskHexColor(task.labelColor);
    if (!task.labelColor.isEmpty()) {
        m_dot = new IconView(QStringLiteral("circle"), 8, labelColor, this);
        m_dot->setObjectName(QStringLiteral("taskLabelDot"));
        head->addWidget(m_dot, 0, Qt::AlignTop);
    }
    column->addLayout(head);

    // Below the title, indented to it: what the task has, in a fixed order.
    auto* details = new QVBoxLayout;
    details->setContentsMargins(30, 0, 0, 0);
    details->setSpacing(4);
    const std::optional<TaskBadge> badge = taskAssignerBadge(task.assignerRole);
    // The wrapper is created only when at least one chip goes into it; an empty one would count as
    // a detail and leave a gap under the title.
    if (badge || !task.label.isEmpty()) {
        auto* chips = new QWidget(this);
        auto* flow = new FlowLayout(chips, 4, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        if (badge) {
            m_badge = taskChip(badge->text, badge->color, chips);
            m_badge->setObjectName(QStringLiteral("taskBadge"));
            flow->addWidget(m_badge);
        }
        if (!task.label.isEmpty()) {
            m_labelChip = taskChip(task.label, labelColor, chips);
            m_labelChip->setObjectName(QStringLiteral("taskLabel"));
            flow->addWidget(m_labelChip);
        }
        details->addWidget(chips);
    }
    if (!task.dueDate.isEmpty()) {
        m_due = taskIconLine(QStringLiteral("calendar_today"), task.dueText(), dueColor(), 11,
                             task.isOverdue() ? QFont::Bold : QFont::Normal, this);
        m_due->setObjectName(QStringLiteral("taskDue"));
        // Index 2 is the slot just after the text in the row made by taskIconLine(), ahead of its
        // stretch. The cast holds only while that function uses a QHBoxLayout.
        if (task.isOverdue())
            static_cast<QHBoxLayout*>(m_due->layout())
                ->insertWidget(2, new IconView(QStringLiteral("warning"), 12, ColorRole::Danger, m_due));
        details->addWidget(m_due);
    }
    if (!task.createdAt.isEmpty()) {
        QWidget* created = taskIconLine(QStringLiteral("schedule"),
                                        QStringLiteral("记于 ") + TimeFmt::relative(task.createdAt),
                                        PaletteColor(ColorRole::Text2, 0.7), 10, QFont::Normal, this);
        created->setObjectName(QStringLiteral("taskCreated"));
        details->addWidget(created);
    }
    // An empty layout is left out so that it adds no spacing below the title. It has no parent at
    // that point, so nothing else would free it.
    if (details->count() > 0)
        column->addLayout(details);
    else
        delete details;
    // Its parts only show: a press anywhere but on the check control is the card's, so the card
    // can be dragged from there.
    for (QWidget* part : findChildren<QWidget*>())
        if (part != m_check)
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

ColorRole TaskCard::dueColor() const
{
    return taskDueColor(m_task, ColorRole::Text);
}

std::optional<ColorRole> TaskCard::stripColor() const
{
    // Same order of tests as taskDueColor(), but a task that is neither late nor due today yields
    // no value, and paintEvent() then draws no strip.
    if (m_task.isOverdue())
        return ColorRole::Danger;
    if (m_task.isDueToday())
        return ColorRole::Warning;
    return std::nullopt;
}

void TaskCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool done = m_task.status == u"done";
    const bool late = m_task.isOverdue();
    // Done is tested before late, so a done card gets the faded fill whatever its date says. The
    // outline is chosen separately, and keyboard focus overrides its colour and width.
    QColor fill = AppColors::surface();
    if (done)
        fill = PaletteColor(ColorRole::Surface, 0.5).resolve();
    else if (late)
        fill = PaletteColor(ColorRole::Danger, 0.08).resolve();
    const QColor outline = late ? PaletteColor(ColorRole::Danger, 0.5).resolve() : AppColors::border();
    p.setPen(QPen(hasFocus() ? AppColors::gold() : outline, hasFocus() ? 1.5 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
    // Drawn last because the clip stays set on the painter and would cut whatever followed.
    if (const std::optional<ColorRole> strip = stripColor()) {
        // Along the left edge, inside the rounded corners.
        QPainterPath clip;
        clip.addRoundedRect(box, 10, 10);
        p.setClipPath(clip);
        p.fillRect(QRectF(box.left(), box.top(), 4, box.height()), AppColors::color(*strip));
    }
}

void TaskCard::mousePressEvent(QMouseEvent* e)
{
    // The base class goes first so that the button is down as usual; until the pointer leaves the
    // slop this is an ordinary click. The stored position later goes out as the grab point of
    // dragStarted().
    QAbstractButton::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        m_pressPos = e->position().toPoint();
        m_pressing = true;
    }
}

void TaskCard::mouseMoveEvent(QMouseEvent* e)
{
    // During a drag the base class is bypassed: its move handler would press the button down again
    // whenever the pointer is over the card.
    if (m_dragging) {
        Q_EMIT dragMoved(e->globalPosition().toPoint());
        return;
    }
    // The distance is |dx| + |dy| and must exceed 2: a move of (1, 1) makes 2 and stays a click,
    // (2, 1) makes 3 and starts the drag.
    if (m_pressing && (e->buttons() & Qt::LeftButton)
        && (e->position().toPoint() - m_pressPos).manhattanLength() > kDragSlop) {
        m_dragging = true;
        // No click at the release: the press was the start of a drag.
        setDown(false);
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.3);
        setGraphicsEffect(fade);
        // The start is announced before the first position, so a listener can set up its ghost
        // before it has to place it. The same event supplies both, and the ghost need not wait for
        // another move.
        Q_EMIT dragStarted(m_pressPos);
        Q_EMIT dragMoved(e->globalPosition().toPoint());
        return;
    }
    QAbstractButton::mouseMoveEvent(e);
}

void TaskCard::mouseReleaseEvent(QMouseEvent* e)
{
    // Releasing any button ends the waiting for a drag, but a drag under way ends only with the
    // left button; other releases go to the base class.
    m_pressing = false;
    if (m_dragging && e->button() == Qt::LeftButton) {
        // The card is restored before the signal goes out, so listeners already find isDragged()
        // false. Nothing of the card is touched after the signal; keep it so, since a listener may
        // replace the cards, and setCards() deletes the old ones at once.
        endDrag();
        Q_EMIT dragEnded(e->globalPosition().toPoint());
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void TaskCard::endDrag()
{
    m_dragging = false;
    // Clearing the effect also deletes it, as the widget owns it, so each drag creates a new one.
    setGraphicsEffect(nullptr);
}

// ---- ghost ----

namespace {

// The shadow's room around the ghost's card: left, top, right, bottom.
const QMargins kGhostShadow(4, 2, 4, 6);

} // namespace

TaskDragGhost::TaskDragGhost(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("taskDragGhost"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(this);
    const QMargins padding(12, 10, 12, 10);
    column->setContentsMargins(kGhostShadow + padding);
    m_title = new ElidedLabel(title, 2, this);
    m_title->setFont(appFont(13, QFont::Bold));
    m_title->setProperty("fg", QStringLiteral("text"));
    column->addWidget(m_title);
    // The ghost sizes itself from its title. The text gets 210 - 12 - 12 = 186 px, the widget is
    // 210 + 4 + 4 = 218 px wide, and its height is the title's height at 186 px plus 20 for the
    // padding and 8 for the shadow.
    const int textWidth = kCardWidth - padding.left() - padding.right();
    resize(kCardWidth + kGhostShadow.left() + kGhostShadow.right(),
           m_title->heightForWidth(textWidth) + padding.top() + padding.bottom() + kGhostShadow.top()
               + kGhostShadow.bottom());
}

QString TaskDragGhost::title() const
{
    return m_title->text();
}

QRect TaskDragGhost::cardRect() const
{
    // Subtracting the margins shrinks the rectangle on each side, which turns the 218 px widget
    // back into the 210 px card.
    return rect() - kGhostShadow;
}

void TaskDragGhost::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    // Four faint layers overlap, so the shadow is darkest next to the card. The widest, i = 4,
    // reaches 2 px past the sides and 4 px below, within the 4 and 6 px that kGhostShadow
    // reserves; a larger shadow needs larger margins.
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 18));
        p.drawRoundedRect(card.adjusted(-i * 0.5, i * 0.5, i * 0.5, i), 10 + i * 0.5, 10 + i * 0.5);
    }
    p.setPen(QPen(AppColors::border(), 1));
    p.setBrush(AppColors::surface());
    p.drawRoundedRect(card, 10, 10);
}

// ---- drop area ----

TaskDropArea::TaskDropArea(QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setProperty("transparentViewport", true);
    auto* holder = new QWidget;
    holder->setProperty("transparentViewport", true);
    m_cards = new QVBoxLayout(holder);
    m_cards->setContentsMargins(8, 8, 8, 8);
    m_cards->setSpacing(8);
    // The stretch keeps a short list at the top. It has to stay the last item, so cards and the
    // expand button are inserted by index ahead of it and not appended.
    m_cards->addStretch(1);
    m_scroll->setWidget(holder);
    m_stack->addWidget(m_scroll);

    m_hint = new QWidget(this);
    m_hint->setObjectName(QStringLiteral("taskDropHint"));
    auto* hintColumn = new QVBoxLayout(m_hint);
    hintColumn->setSpacing(6);
    hintColumn->addStretch(1);
    hintColumn->addWidget(new IconView(QStringLiteral("inbox"), 28, PaletteColor(ColorRole::Text2, 0.5), m_hint), 0,
                          Qt::AlignHCenter);
    auto* hintText = new PaintedText(QStringLiteral("拖到这里，或点 + 新建"), 12, ColorRole::Text2, 400, m_hint);
    hintText->setAlignment(Qt::AlignCenter);
    hintColumn->addWidget(hintText);
    hintColumn->addStretch(1);
    m_stack->addWidget(m_hint);
    // Has to come after both pages are in the stack, because it selects one of them.
    setEmpty(true);
}

void TaskDropArea::setHovered(bool hovered)
{
    // Hover may be reported again for each pointer move; an unchanged state skips the recolouring
    // and the repaint.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    const PaletteColor hintColor = hovered ? PaletteColor(ColorRole::Gold) : PaletteColor(ColorRole::Text2, 0.5);
    // Found by type, which works because the hint holds one icon and one text. The idle colours
    // repeat those of the constructor, so leaving the area restores its first look.
    m_hint->findChild<IconView*>()->setColor(hintColor);
    m_hint->findChild<PaintedText*>()->setColor(hovered ? PaletteColor(ColorRole::Gold) : PaletteColor(ColorRole::Text2));
    update();
}

void TaskDropArea::setEmpty(bool empty)
{
    m_empty = empty;
    m_stack->setCurrentWidget(empty ? m_hint : static_cast<QWidget*>(m_scroll));
    // The outline is painted stronger while the area is empty, so the frame needs a repaint as
    // well as the page switch.
    update();
}

bool TaskDropArea::showsEmptyHint() const
{
    return m_stack->currentWidget() == m_hint;
}

void TaskDropArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset fits the wider hover pen, so lighting the area does not shift or clip its frame.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (m_hovered) {
        p.setPen(QPen(AppColors::gold(), 1.5));
        p.setBrush(PaletteColor(ColorRole::Gold, 0.06).resolve());
    } else {
        p.setPen(QPen(PaletteColor(ColorRole::Border, m_empty ? 1.0 : 0.5).resolve(), 1));
        p.setBrush(PaletteColor(ColorRole::Surface, 0.3).resolve());
    }
    p.drawRoundedRect(box, 12, 12);
}

// ---- column ----

namespace {

// The tinted bar on top of a column. It keeps the colour role and resolves it on each paint, so a
// repaint follows the active palette.
class TaskColumnHeader : public QWidget {
public:
    TaskColumnHeader(const TaskColumnSpec& spec, Pill* count, QWidget* parent) : QWidget(parent), m_color(spec.color)
    {
        setFixedHeight(44);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(6);
        row->addWidget(new IconView(spec.icon, 18, spec.color, this));
        row->addWidget(new PaintedText(spec.title, 14, spec.color, QFont::DemiBold, this));
        row->addStretch(1);
        // Adding the pill to this layout makes the header its parent. The column created it and
        // keeps a pointer to it for updating the number.
        row->addWidget(count);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(PaletteColor(m_color, 0.25).resolve(), 1));
        p.setBrush(PaletteColor(m_color, 0.10).resolve());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    ColorRole m_color;
};

} // namespace

TaskColumn::TaskColumn(const TaskColumnSpec& spec, std::optional<int> limit, QWidget* parent)
    : QWidget(parent), m_spec(spec), m_limit(limit)
{
    setObjectName(QStringLiteral("taskColumn_") + spec.status);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_count = new Pill(QStringLiteral("0"), spec.color, Pill::Kind::Tinted, this);
    m_count->setObjectName(QStringLiteral("taskColumnCount"));
    m_count->setFontPixelSize(11);
    auto* header = new TaskColumnHeader(spec, m_count, this);
    header->setObjectName(QStringLiteral("taskColumnHeader"));
    column->addWidget(header);
    m_drop = new TaskDropArea(this);
    m_drop->setObjectName(QStringLiteral("taskDropArea_") + spec.status);
    column->addWidget(m_drop);
    // Takes up the height left over once setDropHeight() has fixed the drop area, so header and
    // area stay together at the top.
    column->addStretch(1);

    m_expand = new QPushButton(m_drop->scrollArea()->widget());
    m_expand->setObjectName(QStringLiteral("taskExpandDone"));
    m_expand->setProperty("variant", QStringLiteral("text"));
    m_expand->setProperty("fg", QStringLiteral("gold"));
    m_expand->setCursor(Qt::PointingHandCursor);
    m_expand->hide();
    // Goes ahead of the drop area's closing stretch. Cards are later inserted from index 0, which
    // pushes the button down to sit right after the last card.
    m_drop->cardColumn()->insertWidget(0, m_expand);
    connect(m_expand, &QPushButton::clicked, this, [this] {
        m_expanded = true;
        apply();
    });
    // Brings the count, the accessible name, the button and the empty hint in line with a column
    // that has no cards yet. It needs the pill, the drop area and the button to exist.
    apply();
}

void TaskColumn::setCards(const QList<TaskCard*>& cards)
{
    // The old cards are deleted at once, not later, so the new list must not contain any of them,
    // and this must not run while one of them is still handling an event. Deleting a card also
    // takes it out of the layout.
    qDeleteAll(m_cardList);
    m_cardList = cards;
    QVBoxLayout* list = m_drop->cardColumn();
    // Inserting gives each card its parent before apply() makes it visible; a card without a
    // parent would open as a window of its own. The expansion state is left alone, so an expanded
    // column stays expanded with its new cards.
    for (int i = 0; i < cards.size(); ++i)
        list->insertWidget(i, cards[i]);
    apply();
}

QList<TaskCard*> TaskColumn::shownCards() const
{
    QList<TaskCard*> out;
    // isHidden() reports what apply() set on the card itself. isVisible() would be false for each
    // card while the column or its page is not on screen.
    for (TaskCard* c : m_cardList)
        if (!c->isHidden())
            out << c;
    return out;
}

QString TaskColumn::countText() const
{
    return m_count->text();
}

void TaskColumn::setDropHeight(int height)
{
    m_drop->setFixedHeight(height);
}

void TaskColumn::apply()
{
    const auto total = m_cardList.size();
    m_count->setText(QString::number(total));
    setAccessibleName(QStringLiteral("%1 %2 项").arg(m_spec.title).arg(total));
    // With a limit of 5 and 8 cards, the first 5 show, hidden is 3 and the button reads "展开全部 3
    // 条": the number still hidden, not the total. With 4 cards the difference is -1, raised to 0,
    // and the button goes away. The count in the header is the full total in both cases.
    const bool limited = m_limit && !m_expanded;
    for (int i = 0; i < total; ++i)
        m_cardList[i]->setVisible(!limited || i < *m_limit);
    const qsizetype hidden = limited ? std::max<qsizetype>(0, total - *m_limit) : 0;
    m_expand->setVisible(hidden > 0);
    if (hidden > 0) {
        const QString text = QStringLiteral("展开全部 %1 条").arg(hidden);
        m_expand->setText(text);
        m_expand->setAccessibleName(text);
    }
    m_drop->setEmpty(total == 0);
}

// ---- assigned row ----

TaskAssignedRow::TaskAssignedRow(const TaskItem& task, QWidget* parent) : QWidget(parent), m_task(task)
{
    setObjectName(QStringLiteral("taskAssignedRow_%1").arg(task.id));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(10);
    // Done gets a 16 px check; other statuses get a 10 px dot, in the warning colour for "doing"
    // and grey text colour for the rest.
    auto* mark = task.status == u"done"
                     ? new IconView(QStringLiteral("check"), 16, ColorRole::Success, this)
                     : new IconView(QStringLiteral("circle"), 10,
                                    task.status == u"doing" ? ColorRole::Warning : ColorRole::Text2, this);
    // Centred on the title's line.
    auto* markBox = new QWidget(this);
    // The fixed box gives the larger check and the smaller dot the same width, so titles line up
    // from row to row.
    markBox->setFixedSize(16, 20);
    auto* markCentre = new QVBoxLayout(markBox);
    markCentre->setContentsMargins(0, 0, 0, 0);
    markCentre->addWidget(mark, 0, Qt::AlignCenter);
    row->addWidget(markBox, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* title = new ElidedLabel(task.title, 2, this);
    title->setFont(appFont(13, QFont::Bold));
    title->setProperty("fg", QStringLiteral("text"));
    titleRow->addWidget(title);
    if (!task.labelColor.isEmpty()) {
        auto* dot = new IconView(QStringLiteral("circle"), 8, taskHexColor(task.labelColor), this);
        dot->setObjectName(QStringLiteral("taskLabelDot"));
        titleRow->addWidget(dot);
    }
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    text->addWidget(new PaintedText(assigneeLine(), 11, ColorRole::Text2, 400, this));
    row->addLayout(text, 1);
    // The due text is placed whether or not the task has a date, while the accessible name below
    // mentions it only when there is one.
    m_due = new PaintedText(task.dueText(), 12, dueColor(),
                         task.isOverdue() ? QFont::Bold : QFont::Normal, this);
    m_due->setObjectName(QStringLiteral("taskAssignedDue"));
    row->addWidget(m_due);
    QStringList name{task.title, assigneeLine()};
    if (!task.dueDate.isEmpty())
        name << task.dueText();
    setAccessibleName(name.join(QStringLiteral("，")));
}

ColorRole TaskAssignedRow::dueColor() const
{
    return taskDueColor(m_task, ColorRole::Text2);
}

QString TaskAssignedRow::assigneeLine() const
{
    // A missing name shows as "-"; a name that is present but empty stays empty. Both values go
    // into one arg() call, so a "%2" inside a name is not taken for a placeholder.
    return QStringLiteral("派给：%1 · %2").arg(m_task.assigneeName.value_or(QStringLiteral("-")), m_task.statusLabel());
}

void TaskAssignedRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_task.isOverdue()) {
        p.setPen(QPen(PaletteColor(ColorRole::Danger, 0.5).resolve(), 1));
        p.setBrush(PaletteColor(ColorRole::Danger, 0.08).resolve());
    } else {
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(AppColors::surface());
    }
    p.drawRoundedRect(box, 10, 10);
}

#include "moc_task_board_parts.cpp"
