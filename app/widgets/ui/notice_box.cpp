/*
 * Shows a tinted, outlined message box with an icon on the left and wrapped text beside it. The
 * constructor builds one row whose text column can later take a title above the text, and both
 * setters renew the accessible name, so a screen reader reads the words shown. The fill and the
 * outline are worked out from the tone at each paint.
 */
#include "widgets/ui/notice_box.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

NoticeBox::NoticeBox(const QString& icon, const QString& text, ColorRole tone, ColorRole textRole, QWidget* parent)
    : QWidget(parent), m_tone(tone)
{
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new IconView(icon, 20, tone, this), 0, Qt::AlignTop);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("noticeText"));
    m_text->setFont(appFont(13));
    m_text->setWordWrap(true);
    m_text->setProperty("fg", AppPalette::roleName(textRole));
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(4);
    m_texts->addWidget(m_text);
    row->addLayout(m_texts, 1);
}

QLabel* NoticeBox::setTitle(const QString& title)
{
    // Created on the first call; later calls change its words. Index 0 of the column puts it above
    // the text.
    if (!m_title) {
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("noticeTitle"));
        m_title->setFont(appFont(13, QFont::DemiBold));
        m_title->setProperty("fg", m_text->property("fg"));
        m_texts->insertWidget(0, m_title);
    }
    m_title->setText(title);
    setAccessibleName(title + QLatin1Char(' ') + m_text->text());
    return m_title;
}

QString NoticeBox::text() const
{
    return m_text->text();
}

void NoticeBox::setText(const QString& text)
{
    m_text->setText(text);
    setAccessibleName(m_title ? m_title->text() + QLatin1Char(' ') + text : text);
}

void NoticeBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_tone.withOpacity(0.5).resolve(), 1));
    p.setBrush(m_tone.withOpacity(0.1).resolve());
    // The half-pixel inset centres the 1 px outline on pixels, so antialiasing does not smear it
    // over two.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

#include "moc_notice_box.cpp"
