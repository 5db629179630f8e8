#include "widgets/ui/focus_ring.h"

#include "navigation/stack_entry.h"
#include "theme/color_constants.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPen>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

void paintFocusRing(QPainter& p, const QRectF& box, qreal radius, qreal inset)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A thin dark edge under the ring keeps it seen over a photo as over a plain surface.
    const QRectF ring = box.adjusted(inset + 1, inset + 1, -inset - 1, -inset - 1);
    const qreal r = std::max<qreal>(0, radius - inset - 1);
    QColor shade = AppColors::bg();
    shade.setAlphaF(0.7);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(shade, 4));
    p.drawRoundedRect(ring, r, r);
    p.setPen(QPen(AppColors::text(), 2));
    p.drawRoundedRect(ring, r, r);
    p.restore();
}

namespace {

constexpr char kOwnRing[] = "vardeloOwnFocusRing";
constexpr char kCellRing[] = "vardeloFocusRingOnCell";

// Drawn over the focused control, as its sibling (or over a list's current row, as a child of
// the list's viewport), so it scrolls and is clipped with it; clicks go through.
class FocusRingView : public QWidget {
public:
    explicit FocusRingView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void setRadius(qreal radius)
    {
        if (qFuzzyCompare(radius, m_radius))
            return;
        m_radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintFocusRing(p, QRectF(rect()), m_radius, 0);
    }

private:
    qreal m_radius = 8;
};

bool showsFocusItself(const QWidget* w)
{
    if (w->property(kOwnRing).toBool())
        return true;
    // Fields: the theme's gold border and the caret.
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w);
}

bool wantsRing(const QWidget* w)
{
    if (!w || w->isWindow() || !w->parentWidget() || showsFocusItself(w))
        return false;
    // A page or dialog that holds the keys for its controls is no control of its own.
    if (!(w->focusPolicy() & Qt::TabFocus) || dynamic_cast<const StackEntry*>(w))
        return false;
    // A drop-down's open list shows its current entry by its highlight.
    if (w->window()->windowType() == Qt::Popup)
        return false;
    return true;
}

class FocusRings : public QObject {
public:
    explicit FocusRings(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

    QWidget* shown() const { return m_ring && m_ring->isVisible() && m_target ? m_ring.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::EnabledChange:
            schedulePlace();
            break;
        case QEvent::Paint:
            // A list's rows move and change height without telling their view's children.
            if (m_view && watched == m_view->viewport())
                schedulePlace();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow(QWidget* now)
    {
        if (m_target)
            m_target->removeEventFilter(this);
        if (m_view) {
            m_view->viewport()->removeEventFilter(this);
            if (m_view->selectionModel())
                disconnect(m_view->selectionModel(), nullptr, this, nullptr);
        }
        m_target = wantsRing(now) ? now : nullptr;
        m_view = qobject_cast<QAbstractItemView*>(m_target.data());
        if (!m_target) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        m_target->installEventFilter(this);
        if (m_view) {
            m_view->viewport()->installEventFilter(this);
            if (QItemSelectionModel* selection = m_view->selectionModel()) {
                // A list that gets the keys shows where they are at once, not after an arrow: on
                // the first row in view, so the list does not scroll (a mouse press that gave the
                // focus would otherwise land on another row than the one under the pointer).
                if (!selection->currentIndex().isValid() && m_view->model()) {
                    QModelIndex first = m_view->indexAt(QPoint(1, 1));
                    if (first.isValid() && m_view->visualRect(first).top() < 0) {
                        const QModelIndex below = m_view->indexAt(QPoint(1, m_view->visualRect(first).bottom() + 2));
                        if (below.isValid())
                            first = below;
                    }
                    if (!first.isValid())
                        first = m_view->model()->index(0, 0, m_view->rootIndex());
                    if (first.isValid())
                        selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
                }
                connect(selection, &QItemSelectionModel::currentChanged, this, [this] { schedulePlace(); });
            }
        }
        place();
    }

    void schedulePlace()
    {
        if (m_placePending)
            return;
        m_placePending = true;
        QTimer::singleShot(0, this, [this] {
            m_placePending = false;
            place();
        });
    }

    void place()
    {
        QWidget* target = m_target;
        if (!target || !target->isVisible() || !target->hasFocus()) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        QWidget* parent = target->parentWidget();
        QRect box = target->geometry();
        qreal radius = 8;
        if (m_view && m_view->currentIndex().isValid()) {
            parent = m_view->viewport();
            const QRect item = m_view->visualRect(m_view->currentIndex());
            // A list's item is its row; a table's or tree's row runs across the view, unless the
            // view says its cells are what the keys stand on (a calendar's days).
            const bool byItem = qobject_cast<QListView*>(m_view.data()) || m_view->property(kCellRing).toBool();
            box = byItem ? item : QRect(0, item.top(), parent->width(), item.height());
            box &= parent->rect();
            radius = 6;
        } else if (box.width() <= 56 && std::abs(box.width() - box.height()) <= 4) {
            radius = box.height() / 2.0; // a round icon button
        } else {
            radius = std::min<qreal>(8, box.height() / 2.0);
        }
        if (box.isEmpty()) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        if (!m_ring)
            m_ring = new FocusRingView(parent);
        else if (m_ring->parentWidget() != parent)
            m_ring->setParent(parent);
        m_ring->setRadius(radius);
        if (m_ring->geometry() != box)
            m_ring->setGeometry(box);
        // Above what was added to the parent since; raising it when it is on top already
        // would repaint the list under it, which places it again.
        const QList<QWidget*> siblings = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (siblings.isEmpty() || siblings.last() != m_ring)
            m_ring->raise();
        if (!m_ring->isVisible())
            m_ring->show();
    }

    QPointer<QWidget> m_target;
    QPointer<QAbstractItemView> m_view;
    QPointer<FocusRingView> m_ring;
    bool m_placePending = false;
};

QPointer<FocusRings> g_rings;

} // namespace

void installFocusRings()
{
    if (g_rings || !qApp)
        return;
    g_rings = new FocusRings(qApp);
}

void setDrawsOwnFocusRing(QWidget* w, bool own)
{
    w->setProperty(kOwnRing, own);
}

QWidget* shownFocusRing()
{
    return g_rings ? g_rings->shown() : nullptr;
}

void setFocusRingOnCell(QAbstractItemView* view)
{
    view->setProperty(kCellRing, true);
}
