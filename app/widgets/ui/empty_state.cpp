/*
 * Builds a centred column of icon, message and hint between two stretches, which share the spare
 * height. The constructor creates the icon and both labels up front; the setters then change their
 * content and hide an icon or hint that has become empty. The message doubles as the accessible
 * name, so the two change together.
 */
#include "widgets/ui/empty_state.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/kit_accessibility.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& text, const QString& icon, QWidget* parent)
    : QWidget(parent)
{
    installKitAccessibility();
    auto* col = new QVBoxLayout(this);
    m_column = col;
    col->setContentsMargins(24, 32, 24, 32);
    col->setSpacing(8);
    col->addStretch(1);
    m_icon = new IconView(icon, 48, PaletteColor(ColorRole::Text2, 0.6), this);
    col->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_text = new QLabel(text, this);
    m_text->setFont(appFont(14));
    m_text->setProperty("fg", QStringLiteral("text2"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    col->addWidget(m_text);
    m_hint = new QLabel(this);
    m_hint->setFont(appFont(12));
    m_hint->setProperty("fg", QStringLiteral("text2"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    // Hidden until setHint gets some text, as a hidden widget takes no room in the column.
    m_hint->hide();
    col->addWidget(m_hint);
    col->addStretch(1);
    m_icon->setVisible(!icon.isEmpty());
    setAccessibleName(text);
}

void EmptyState::setText(const QString& text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString EmptyState::text() const { return m_text->text(); }

void EmptyState::setHint(const QString& hint)
{
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
}

void EmptyState::setIcon(const QString& icon)
{
    m_icon->setIconName(icon);
    m_icon->setVisible(!icon.isEmpty());
}

void EmptyState::setIconColor(PaletteColor color) { m_icon->setColor(color); }

void EmptyState::addAction(QWidget* action)
{
    // Above the closing stretch, so the block stays centred.
    m_column->insertSpacing(m_column->count() - 1, 8);
    // The closing stretch is the last item, so count() - 1 is the slot before it; the count is
    // read again because the spacing just added moved the stretch down by one.
    m_column->insertWidget(m_column->count() - 1, action, 0, Qt::AlignHCenter);
}

#include "moc_empty_state.cpp"
