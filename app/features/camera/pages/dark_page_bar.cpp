/*
 * Builds the bar's row of back button, stretching title and added actions, and sends the back
 * click to the router.
 */
#include "features/camera/pages/dark_page_bar.h"

#include "config/router.h"
#include "features/camera/theme/camera_theme.h"
#include "widgets/ui/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>

DarkPageBar::DarkPageBar(const QString& title, Router* router, QWidget* parent)
    : QWidget(parent), m_router(router)
{
    setObjectName(QStringLiteral("darkPageBar"));
    setFixedHeight(kHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(6, 0, 14, 0);
    m_row->setSpacing(6);
    m_back = new IconButton(QStringLiteral("arrow_back"), Qt::white, QStringLiteral("返回"), 40, this);
    m_back->setObjectName(QStringLiteral("darkPageBack"));
    connect(m_back, &IconButton::clicked, this, [this] {
        // The router is held by a QPointer, so a click does nothing when it was null or has been
        // destroyed.
        if (m_router)
            m_router->back();
    });
    m_row->addWidget(m_back);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("darkPageTitle"));
    m_title->setFont(cameraFont(this, 13));
    m_title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Titles are shown literally; characters such as "<" are not read as markup.
    m_title->setTextFormat(Qt::PlainText);
    // The title takes all spare width, which pushes widgets from addAction() to the right end.
    m_row->addWidget(m_title, 1);
}

QString DarkPageBar::title() const { return m_title->text(); }

void DarkPageBar::setTitle(const QString& title) { m_title->setText(title); }

void DarkPageBar::addAction(QWidget* action)
{
    action->setParent(this);
    m_row->addWidget(action);
}

#include "moc_dark_page_bar.cpp"
