/*
 * Builds a fixed-height row of back arrow, title and actions, and two helpers that put such a bar
 * at the head of a page's column. The arrow's visibility is worked out from the router's page
 * count each time the bar is shown, and a click on it goes to the router. The other methods
 * rearrange the same row: they hand widgets over to the bar and place them relative to the title
 * or the left end.
 */
#include "widgets/ui/app_bar.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "theme/theme_scope.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/refresh_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The style draws the button's background and hover state, then the arrow is painted on top. The
// arrow is not a QIcon, so it takes the palette's text colour at each paint unless `colour` is
// set.
class BackButton : public QToolButton {
public:
    QColor colour; // invalid: the palette's text colour

    explicit BackButton(QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QStringLiteral("appBarBack"));
        setAccessibleName(QStringLiteral("返回"));
        setToolTip(QStringLiteral("返回"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QToolButton::paintEvent(e);
        QPainter p(this);
        AppIcons::paint(p, QRectF(rect()).adjusted(9, 9, -9, -9), QStringLiteral("arrow_back"),
                        colour.isValid() ? colour : paletteOf(this).text());
    }
};

} // namespace

AppBar::AppBar(const QString& title, Router* router, QWidget* parent) : QWidget(parent), m_router(router)
{
    setObjectName(QStringLiteral("appBar"));
    setProperty("bg", QStringLiteral("surface"));
    // A QWidget subclass does not draw a style sheet background by itself; this attribute makes it
    // do so.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 0, 12, 0);
    m_row->setSpacing(4);
    m_back = new BackButton(this);
    m_back->hide();
    // As Esc and the mouse back button do: the page has its say before anything pops.
    connect(m_back, &QToolButton::clicked, this, [this] {
        // The guarded pointer turns null when the router is destroyed, so a late click does
        // nothing.
        if (m_router)
            m_router->back();
    });
    m_row->addWidget(m_back);
    m_row->addSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setProperty("appBarTitle", true);
    m_title->setFont(appFont(18, QFont::DemiBold));
    m_row->addWidget(m_title, 1);
}

QString AppBar::title() const { return m_title->text(); }

void AppBar::setTitle(const QString& title) { m_title->setText(title); }

void AppBar::addAction(QWidget* action)
{
    action->setParent(this);
    m_row->addWidget(action);
}

void AppBar::setTitleWidget(QWidget* title)
{
    title->setParent(this);
    // The label stays in the row, only hidden, so title() and setTitle() keep working and its
    // index still marks the place.
    m_row->insertWidget(m_row->indexOf(m_title), title, 1);
    m_title->hide();
    m_row->setStretchFactor(m_title, 0);
}

void AppBar::setOverPicture()
{
    setProperty("bg", QVariant());
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
    // The cast holds because the constructor makes m_back a BackButton and nothing reassigns it.
    static_cast<BackButton*>(m_back)->colour = Qt::white;
    m_title->setProperty("appBarTitle", false);
    m_title->setFont(appFont(13));
    m_title->setStyleSheet(QStringLiteral("color: white; background: transparent; font-size: 13px; font-weight: 400;"));
    // Style sheet rules that select on a property are not matched again when it changes, so the
    // bar is polished anew after `bg` is cleared.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void AppBar::setLeading(QWidget* leading)
{
    // Deleting the old widget also takes it out of the row. The pointer is guarded, so one
    // destroyed elsewhere is null here and not deleted twice; passing null just clears the place.
    delete m_leading;
    m_leading = leading;
    if (!leading)
        return;
    leading->setParent(this);
    m_row->insertWidget(0, leading);
}

void AppBar::showEvent(QShowEvent* e)
{
    // Shown means on top: there is somewhere to go back to when another page lies beneath.
    m_back->setVisible(m_router && m_router->pageCount() > 1);
    QWidget::showEvent(e);
}

// `page` must not have a layout yet, since Qt does not install a second one. The caller gets plain
// pointers; the page owns what they point to.
PageHead addPageHead(QWidget* page, const QString& title, Router* router, std::function<void()> refresh)
{
    PageHead head;
    head.column = new QVBoxLayout(page);
    head.column->setContentsMargins(0, 0, 0, 0);
    head.column->setSpacing(0);
    head.bar = new AppBar(title, router, page);
    head.refresh = new RefreshButton(page, std::move(refresh));
    // The button was created as a child of the page; this moves it under the bar.
    head.bar->addAction(head.refresh);
    head.column->addWidget(head.bar);
    return head;
}

QVBoxLayout* addActionPageHead(QWidget* page, const QString& title, Router* router, QWidget* action)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new AppBar(title, router, page);
    bar->addAction(action);
    column->addWidget(bar);
    return column;
}

#include "moc_app_bar.cpp"
