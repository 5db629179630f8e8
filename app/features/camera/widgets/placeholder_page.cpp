/*
 * Builds a fixed page in its constructor: a top bar, and below it an icon, a heading and a message
 * held in the middle. It has no setters, so another text needs another page.
 */
#include "features/camera/widgets/placeholder_page.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& title, const QString& message,
                                 const QString& icon, Router* router, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(title, router, this));

    auto* centre = new QVBoxLayout;
    centre->setContentsMargins(40, 0, 40, 0);
    centre->setSpacing(12);
    // This stretch and the equal one after the text share the spare height, which centres the
    // block.
    centre->addStretch(1);
    auto* glyph = new IconView(icon, 44, PaletteColor(ColorRole::Text2), this);
    glyph->setObjectName(QStringLiteral("placeholderIcon"));
    glyph->setFixedSize(44, 44);
    centre->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("待做"), this);
    heading->setObjectName(QStringLiteral("placeholderHeading"));
    heading->setFont(appFont(16, QFont::DemiBold));
    heading->setProperty("fg", QStringLiteral("text"));
    heading->setAlignment(Qt::AlignHCenter);
    centre->addWidget(heading);
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("placeholderMessage"));
    text->setFont(appFont(13));
    text->setProperty("fg", QStringLiteral("text2"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    // Rich text is what allows the 160% line height. The message is therefore escaped, so that an
    // angle bracket or ampersand in it shows as written.
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<p align=\"center\" style=\"line-height:160%\">%1</p>")
                      .arg(message.toHtmlEscaped()));
    text->setAccessibleName(message);
    centre->addWidget(text);
    centre->addStretch(1);
    // Factor 1 gives the block the height the bar leaves.
    column->addLayout(centre, 1);
}

#include "moc_placeholder_page.cpp"
