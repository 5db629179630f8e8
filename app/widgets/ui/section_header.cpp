/*
 * Lays out a title row from left to right: icon, title, trailing widget. Both constructors end in
 * the longer one, where an empty icon name means that no icon is created and the title starts at
 * the left edge.
 */
#include "widgets/ui/section_header.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>

SectionHeader::SectionHeader(const QString& title, QWidget* parent)
    : SectionHeader(QString(), title, ColorRole::Gold, parent)
{
}

SectionHeader::SectionHeader(const QString& icon, const QString& title, PaletteColor iconColor,
                             QWidget* parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 4, 0, 4);
    m_row->setSpacing(8);
    if (!icon.isEmpty())
        m_row->addWidget(new IconView(icon, 18, iconColor, this));
    m_title = new QLabel(title, this);
    m_title->setFont(appFont(16, QFont::DemiBold));
    m_title->setProperty("fg", QStringLiteral("text"));
    // The stretch gives the title all spare width, which pushes a trailing widget to the right
    // end.
    m_row->addWidget(m_title, 1);
}

void SectionHeader::setTitle(const QString& title) { m_title->setText(title); }

QString SectionHeader::title() const { return m_title->text(); }

void SectionHeader::setTrailing(QWidget* widget)
{
    // The old widget is destroyed at once, which also takes it out of the row; null just clears
    // the place.
    delete m_trailing;
    m_trailing = widget;
    if (widget)
        m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

#include "moc_section_header.cpp"
