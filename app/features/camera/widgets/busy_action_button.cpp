/*
 * Lays a busy ring, an icon and a label over a push button that keeps no text of its own. The
 * constructor only builds the row; setContent() fills, colours and enables it, reading the scheme
 * at that call.
 */
#include "features/camera/widgets/busy_action_button.h"

#include "features/camera/theme/camera_theme.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"

#include <QHBoxLayout>
#include <QLabel>

BusyActionButton::BusyActionButton(const QString& objectName, const QString& ringName, QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(objectName);
    setProperty("variant", QStringLiteral("primary"));
    setFixedHeight(46);
    // The icon or the ring, and the text, centred in the button.
    auto* inside = new QHBoxLayout(this);
    inside->setContentsMargins(12, 0, 12, 0);
    inside->setSpacing(8);
    inside->addStretch(1);
    m_ring = new BusyIndicator(16, this);
    m_ring->setObjectName(ringName);
    m_ring->setFixedSize(16, 16);
    inside->addWidget(m_ring);
    m_icon = new QLabel(this);
    // Lets the mouse through to the button beneath.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setFixedSize(20, 20);
    inside->addWidget(m_icon);
    m_text = new QLabel(this);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text->setFont(cameraFont(this, 15, 600));
    inside->addWidget(m_text);
    inside->addStretch(1);
}

void BusyActionButton::setContent(const QString& icon, const QString& text, bool busy, bool enabled)
{
    const ColorScheme scheme = colorSchemeOf(this);
    setEnabled(enabled);
    // One of ring and icon is visible at a time. A hidden widget takes no room in the layout, so
    // the row stays centred.
    m_ring->setVisible(busy);
    m_icon->setVisible(!busy);
    m_icon->setPixmap(AppIcons::pixmap(icon, 20, scheme.onPrimary));
    m_text->setText(text);
    // The button's own text is empty, so screen readers need the name from here.
    setAccessibleName(text);
    setLabelColour(m_text, enabled ? scheme.onPrimary : withAlphaF(scheme.onSurface, 0.38));
}

#include "moc_busy_action_button.cpp"
