/*
 * Builds the overlay panels and the coroutines that show them and wait for an answer. The
 * constructors lay out the panel that OverlayEntry supplies and leave a body layout for callers to
 * fill; panelGeometry then turns the available area into the panel's place. A button's answer goes
 * through finish() to the result awaited in showOverlay, and confirmDialog and confirmDeletion
 * narrow it to a bool. An entry passed to showOverlay is given up by the caller, who must not
 * delete it.
 */
#include "widgets/ui/dialogs.h"
#include "widgets/ui/overlay_host.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {
QLabel* titleLabel(const QString& title, QWidget* parent)
{
    auto* l = new QLabel(title, parent);
    l->setFont(appFont(18, QFont::DemiBold));
    l->setProperty("fg", QStringLiteral("text"));
    l->setWordWrap(true);
    // A hidden label takes no room in its layout, so a dialog without a title has no blank line at
    // the top.
    l->setVisible(!title.isEmpty());
    return l;
}

// The look is chosen through dynamic properties rather than set on the button directly. Danger is
// a text button with another foreground.
void styleButton(QPushButton* b, DialogButton kind)
{
    b->setCursor(Qt::PointingHandCursor);
    switch (kind) {
    case DialogButton::Text:
        b->setProperty("variant", QStringLiteral("text"));
        break;
    case DialogButton::Outlined:
        b->setProperty("variant", QStringLiteral("outlined"));
        break;
    case DialogButton::Danger:
        b->setProperty("variant", QStringLiteral("text"));
        b->setProperty("fg", QStringLiteral("danger"));
        break;
    case DialogButton::Filled:
        // An invalid QVariant removes the property. That matters when a button already styled as
        // Text is restyled, as confirmDialog does for its filled option.
        b->setProperty("variant", QVariant());
        break;
    }
}

// Wrapped labels get taller as the panel gets narrower, so the height has to be asked for the
// final width; the plain size hint serves only layouts whose height does not depend on width.
int panelHeight(QWidget* panel, int width)
{
    QLayout* l = panel->layout();
    if (l && l->hasHeightForWidth())
        return l->totalHeightForWidth(width);
    return panel->sizeHint().height();
}
} // namespace

// ---- ModalDialog ---------------------------------------------------------------------------

ModalDialog::ModalDialog(const QString& title, QWidget* parent) : OverlayEntry(parent)
{
    setTitle(title);
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(16);
    m_title = titleLabel(title, panel());
    col->addWidget(m_title);
    m_body = new QVBoxLayout;
    m_body->setSpacing(12);
    col->addLayout(m_body, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    // The stretch comes first and takes the spare width, so buttons added later line up at the
    // right in the order they were added.
    m_buttons->addStretch(1);
    col->addLayout(m_buttons);
}

QLabel* ModalDialog::addMessage(const QString& text)
{
    auto* l = new QLabel(text, panel());
    l->setWordWrap(true);
    l->setFont(appFont(14));
    l->setProperty("fg", QStringLiteral("text2"));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_body->addWidget(l);
    return l;
}

QPushButton* ModalDialog::addButton(const QString& text, const QVariant& answer,
                                    DialogButton kind)
{
    // The answer is captured by value, since the click comes long after the caller's variable may
    // be gone. Going through the other overload gives this button the same busy check.
    return addButton(text, [this, answer] { finish(answer); }, kind);
}

QPushButton* ModalDialog::addButton(const QString& text, std::function<void()> onClick,
                                    DialogButton kind)
{
    auto* b = new QPushButton(text, panel());
    styleButton(b, kind);
    // While a request of the dialog runs its buttons do nothing: a 取消 the dialog never named
    // its cancel control cannot close it, and a second press sends nothing more.
    connect(b, &QPushButton::clicked, this, [this, onClick = std::move(onClick)] {
        if (!isBusy())
            onClick();
    });
    m_buttons->addWidget(b);
    // Only the first filled button claims Enter; a default set earlier by the dialog is kept.
    if (kind == DialogButton::Filled && !defaultButton())
        setDefaultButton(b);
    return b;
}

// Centres the panel and keeps 24 px free on each side. With the default maximum of 560, an area
// 1000 wide and a size hint of 400 give a width of 400 at offset 300. In an area 300 wide, room is
// 252 and both bounds shrink to it, so the panel is 252 wide at offset 24.
QRect ModalDialog::panelGeometry(const QRect& area) const
{
    const int room = std::max(0, area.width() - 48);
    const int w = std::clamp(panel()->sizeHint().width(), std::min(320, room),
                             std::min(m_maxWidth, room));
    const int h = std::min(panelHeight(panel(), w), std::max(0, area.height() - 48));
    return QRect(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

// ---- ConfirmDialog -------------------------------------------------------------------------

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text,
                             const QString& confirmText, const QString& cancelText, bool danger,
                             QWidget* parent)
    : ModalDialog(title, parent)
{
    // Without text no label is made and m_message stays null, which confirmDialog checks before it
    // restyles the message.
    if (!text.isEmpty()) {
        m_message = addMessage(text);
        m_message->setAccessibleName(text);
    }
    // Added before the confirm button, so it stands to its left.
    m_cancel = addButton(cancelText, QVariant(false), DialogButton::Text);
    setCancelButton(m_cancel);
    m_confirm = addButton(confirmText, QVariant(true),
                          danger ? DialogButton::Danger : DialogButton::Text);
    // Destructive: Enter stays on 取消, as the desktop guidelines advise.
    setDefaultButton(danger ? m_cancel : m_confirm);
}

// ---- BottomSheet ---------------------------------------------------------------------------

// The grip at the top of a sheet: a short bar, and the place a resizable sheet is dragged by.
class BottomSheetHandle : public QWidget {
public:
    explicit BottomSheetHandle(BottomSheet* sheet, QWidget* parent) : QWidget(parent), m_sheet(sheet)
    {
        setObjectName(QStringLiteral("sheetHandle"));
        setFixedHeight(16);
        setAccessibleName(QStringLiteral("拖动调整高度"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(paletteOf(this).border());
        p.drawRoundedRect(QRectF(width() / 2.0 - 16, height() / 2.0 - 2, 32, 4), 2, 2);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The share is 0 until setDraggableHeight is called, so on a sheet that follows its
        // content the press gets the default handling and no drag begins.
        if (e->button() != Qt::LeftButton || m_sheet->heightShare() <= 0)
            return QWidget::mousePressEvent(e);
        // The handle moves along with the sheet's edge during a drag, so a position local to it
        // would shift under the pointer; the global one stays comparable with the press.
        m_pressY = e->globalPosition().y();
        m_startShare = m_sheet->heightShare();
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // A start share above 0 marks a drag in progress; the release sets it back to 0. The whole
        // distance since the press is passed each time, not the step since the last move.
        if (m_startShare > 0 && (e->buttons() & Qt::LeftButton))
            m_sheet->dragBy(m_startShare, int(e->globalPosition().y() - m_pressY));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_startShare = 0;
        QWidget::mouseReleaseEvent(e);
    }

private:
    BottomSheet* m_sheet;
    qreal m_pressY = 0;
    qreal m_startShare = 0;
};

BottomSheet::BottomSheet(const QString& title, QWidget* parent) : OverlayEntry(parent)
{
    setTitle(title);
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(20, 6, 20, 20);
    col->setSpacing(6);
    m_handle = new BottomSheetHandle(this, panel());
    col->addWidget(m_handle);
    if (!title.isEmpty())
        col->addWidget(titleLabel(title, panel()));
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    col->addLayout(m_body, 1);
}

// A radius set on the sheet wins over the scoped theme's, and 16 is used when there is neither.
qreal BottomSheet::topRadius() const
{
    if (m_radius)
        return *m_radius;
    const auto theme = scopedTheme();
    return theme ? theme->sheetTopRadius : 16;
}

void BottomSheet::setDraggableHeight(qreal initial, qreal maximum)
{
    // The starting share is also the lower limit of a drag. With initial 0.5 and maximum 0.3, the
    // maximum is raised to 0.5 and the sheet cannot be resized; an initial of 0 becomes 0.1, so
    // m_share is above 0 and the handle accepts a drag.
    m_minShare = std::clamp(initial, 0.1, 1.0);
    m_maxShare = std::clamp(maximum, m_minShare, 1.0);
    m_share = m_minShare;
    m_handle->setCursor(Qt::SizeVerCursor);
    // The panel is placed again at once, so the new share also takes effect on a sheet that is
    // already laid out.
    panel()->setGeometry(panelGeometry(rect()));
    update();
}

void BottomSheet::dragBy(qreal startShare, int dy)
{
    if (height() <= 0)
        return;
    // Moving up makes dy negative and the sheet taller: in a height of 800, a start share of 0.5
    // and dy of -80 give 0.6. Because the share is worked out from the start of the drag, rounding
    // does not build up from one move to the next.
    const qreal share = std::clamp(startShare - qreal(dy) / height(), m_minShare, m_maxShare);
    // While the pointer is beyond a limit the clamped share stays the same, and the panel need not
    // be laid out again.
    if (qFuzzyCompare(share, m_share))
        return;
    m_share = share;
    panel()->setGeometry(panelGeometry(rect()));
    update();
}

QRect BottomSheet::panelGeometry(const QRect& area) const
{
    const int w = std::min(area.width(), 640);
    // A share above 0 fixes the height whatever the content; otherwise the content decides, up to
    // the cap.
    const int h = m_share > 0 ? int(area.height() * m_share)
                              : std::min(panelHeight(panel(), w), int(area.height() * kMaxHeightShare));
    // QRect::bottom() is the last row inside the area, so 1 is added to reach the edge. An area of
    // height 800 at y 0 with a share of 0.5 gives a panel from 400 to the bottom.
    return QRect(area.x() + (area.width() - w) / 2, area.bottom() + 1 - h, w, h);
}

// ---- SideDrawer ----------------------------------------------------------------------------

SideDrawer::SideDrawer(const QString& title, QWidget* parent) : OverlayEntry(parent)
{
    setTitle(title);
    // A drawer leads somewhere; it confirms nothing, so Enter presses only what has the keys.
    setNoDefaultButton();
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(16, 20, 16, 16);
    col->setSpacing(8);
    if (!title.isEmpty())
        col->addWidget(titleLabel(title, panel()));
    m_body = new QVBoxLayout;
    m_body->setSpacing(4);
    col->addLayout(m_body);
    // The stretch below the body takes the spare height and keeps the entries at the top.
    col->addStretch(1);
}

QRect SideDrawer::panelGeometry(const QRect& area) const
{
    // At least 56 px of the window stay uncovered beside the drawer: an area 320 wide gives a
    // drawer of 264, and from 360 on it has its full 304.
    return QRect(area.x(), area.y(), std::min(304, area.width() - 56), area.height());
}

// ---- FullScreenDialog ----------------------------------------------------------------------

namespace {
class CloseButton : public QToolButton {
public:
    explicit CloseButton(QWidget* parent) : QToolButton(parent)
    {
        setAccessibleName(QStringLiteral("关闭"));
        setToolTip(QStringLiteral("关闭"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The base class draws the button's background and states first, so the icon lies on top.
        // The inset of 9 leaves it a 22 px square in the 40 px button.
        QToolButton::paintEvent(e);
        QPainter p(this);
        AppIcons::paint(p, QRectF(rect()).adjusted(9, 9, -9, -9), QStringLiteral("close"),
                        paletteOf(this).text());
    }
};
} // namespace

FullScreenDialog::FullScreenDialog(const QString& title, QWidget* parent) : OverlayEntry(parent)
{
    setTitle(title);
    setBarrierDismissible(false);
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QWidget(panel());
    bar->setProperty("bg", QStringLiteral("surface"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    m_bar = new QHBoxLayout(bar);
    m_bar->setContentsMargins(8, 0, 12, 0);
    m_bar->setSpacing(8);
    auto* close = new CloseButton(bar);
    connect(close, &QToolButton::clicked, this, &OverlayEntry::dismiss);
    // Also named as the cancel control, so the overlay knows which button stands for leaving the
    // dialog.
    setCancelButton(close);
    m_bar->addWidget(close);
    auto* t = titleLabel(title, bar);
    t->setProperty("appBarTitle", true);
    // The bar has a fixed height of 56, so the title must stay on one line. Its stretch below
    // takes the free width and pushes an action to the right end.
    t->setWordWrap(false);
    m_bar->addWidget(t, 1);
    col->addWidget(bar);
    auto* divider = new QFrame(panel());
    divider->setFrameShape(QFrame::HLine);
    col->addWidget(divider);
    auto* content = new QWidget(panel());
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(16, 16, 16, 16);
    m_body->setSpacing(12);
    col->addWidget(content, 1);
}

void FullScreenDialog::setAction(QWidget* action)
{
    // The bar widget is reached through its layout. As the action's parent, it deletes the action
    // along with itself.
    action->setParent(m_bar->parentWidget());
    m_bar->addWidget(action);
}

// ---- awaiting ------------------------------------------------------------------------------

QCoro::Task<std::optional<QVariant>> showOverlay(QWidget* context, OverlayEntry* entry)
{
    // With no context there is no window to show the entry in. It is deleted here because the
    // caller has already given it up, and the empty result reads like a removal without an answer.
    if (!context) {
        delete entry;
        co_return std::nullopt;
    }
    // The entry lies outside the page's subtree: it takes the theme the page wears.
    if (!entry->scopedTheme())
        entry->setScopedTheme(themeInForce(context));
    OverlayResult result = OverlayHost::of(context)->push(entry);
    std::optional<QVariant> answer = co_await result;
    co_return answer;
}

// The strings and options are taken by value because the coroutine frame lives on past the first
// suspension, when references to a caller's temporaries would dangle.
QCoro::Task<std::optional<bool>> confirmDialog(QWidget* context, QString title, QString text,
                                               ConfirmOptions options)
{
    auto* dialog = new ConfirmDialog(title, text, options.confirmText, options.cancelText,
                                     options.danger);
    if (options.filled && !options.danger)
        styleButton(dialog->confirmButton(), DialogButton::Filled);
    // The line height is set through HTML, so the text must be escaped first and its line breaks
    // turned into tags afterwards; the other way round the tags would show as text. "a<b", a line
    // break and "c" become "a&lt;b<br>c". The text is inserted last, so a "%1" within it is left
    // alone. The accessible name keeps the plain text.
    if (options.lineHeightPercent > 0 && dialog->messageLabel()) {
        dialog->messageLabel()->setTextFormat(Qt::RichText);
        dialog->messageLabel()->setText(QStringLiteral("<p style=\"line-height:%1%\">%2</p>")
                                            .arg(options.lineHeightPercent)
                                            .arg(text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
    }
    const std::optional<QVariant> answer = co_await showOverlay(context, dialog);
    // An absent answer is passed on as such, so the caller can tell a dialog that was taken away
    // from one that was refused.
    if (!answer)
        co_return std::nullopt;
    co_return answer->toBool();
}

QCoro::Task<bool> confirmDeletion(QWidget* context, QString text)
{
    ConfirmOptions options;
    options.confirmText = QStringLiteral("删除");
    options.danger = true;
    const std::optional<bool> ok = co_await confirmDialog(context, QStringLiteral("确认删除"), std::move(text), options);
    co_return ok && *ok;
}

#include "moc_dialogs.cpp"
