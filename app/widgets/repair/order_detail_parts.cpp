/*
 * Builds the cards of the order detail pages as free functions; each card is returned without a
 * parent, and the caller takes it over by placing it. Small private widgets paint what plain
 * labels cannot: the timeline's rail, its two-font heading and the signature box. Signature
 * pictures arrive late: buildSignaturesCard() puts up empty boxes and starts one showSignature()
 * per row, which decodes on a worker thread and then either fills the box or removes the row.
 */
#include "widgets/repair/order_detail_parts.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "widgets/repair/quote_card.h"
#include "widgets/signature_pad.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/card.h"
#include "widgets/ui/role_label.h"

#include <QByteArray>
#include <QDebug>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <algorithm>

namespace {

// The dot of a timeline entry and, unless it is the last, the line down to the next dot.
class TimelineRail : public QWidget {
public:
    TimelineRail(PaletteColor dot, bool line, QWidget* parent) : QWidget(parent), m_dot(dot), m_line(line)
    {
        setObjectName(QStringLiteral("timelineRail"));
        setFixedWidth(16);
        // Expanding in height makes the rail as tall as its row, so the line reaches the row's
        // bottom edge however much text stands beside it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setProperty("hasLine", line);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal cx = width() / 2.0;
        // The dot spans y 4 to 16 and the line starts at 18, leaving a small gap. With the fixed
        // width of 16 the centre is x 8, so the dot spans x 2 to 14.
        const qreal top = 4, d = 12;
        if (m_line) {
            p.setPen(QPen(AppColors::border(), 2));
            p.drawLine(QPointF(cx, top + d + 2), QPointF(cx, height()));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(m_dot.resolve());
        p.drawEllipse(QRectF(cx - d / 2, top, d, d));
    }

private:
    PaletteColor m_dot;
    bool m_line;
};

// "<label>  <time>" on one line: the label bold in text, the time small in text2. The text
// stays the whole line, so it reads (and is found) as one.
class TimelineHead : public QLabel {
public:
    // The base class is initialised first, so it reads both strings before they are moved into the
    // members.
    TimelineHead(QString label, QString time, QWidget* parent)
        : QLabel(label + QStringLiteral("  ") + time, parent), m_label(std::move(label)), m_time(std::move(time))
    {
        setObjectName(QStringLiteral("timelineHead"));
        setFont(appFont(14, QFont::DemiBold));
    }

protected:
    // QLabel still measures the whole line in the bold 14-pixel font, which leaves room enough for
    // the time drawn smaller here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFont bold = font();
        const QFont small = appFont(12);
        const QFontMetricsF boldMetrics(bold);
        // Centres the bold font's ascent and descent in the height: with height 20, ascent 15 and
        // descent 5 the baseline is (20 + 15 - 5) / 2 = 15. The time uses the same baseline, so
        // the two sizes stand on one line.
        const qreal baseline = (height() + boldMetrics.ascent() - boldMetrics.descent()) / 2.0;
        p.setFont(bold);
        p.setPen(AppColors::text());
        p.drawText(QPointF(0, baseline), m_label);
        p.setFont(small);
        p.setPen(AppColors::text2());
        // The two spaces are measured in the bold font, as in the label's full text, and set the
        // gap before the time.
        p.drawText(QPointF(boldMetrics.horizontalAdvance(m_label + QStringLiteral("  ")), baseline), m_time);
    }

private:
    QString m_label;
    QString m_time;
};

// A signature on white, scaled to fit whole and centred.
class SignatureImage : public QWidget {
public:
    SignatureImage(QImage image, int height, QWidget* parent) : QWidget(parent), m_image(std::move(image))
    {
        setObjectName(QStringLiteral("signatureImage"));
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(Qt::white);
        // The half-pixel inset puts the one-pixel border on pixel centres, which keeps it sharp
        // and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // The image is null until the worker has finished; until then only the white box shows.
        if (m_image.isNull())
            return;
        const QRect box = rect().adjusted(4, 4, -4, -4);
        // The tighter side decides the scale. In a widget of 208 by 80 the box is 200 by 72, and
        // an image of 400 by 100 becomes 200 by 50, centred with free space above and below.
        // Images smaller than the box are enlarged in the same way.
        const QSize size = m_image.size().scaled(box.size(), Qt::KeepAspectRatio);
        const QRect target(box.center() - QPoint(size.width() / 2, size.height() / 2), size);
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;

public:
    void setImage(QImage image)
    {
        m_image = std::move(image);
        update();
    }
};

// A signature comes from the server: it is decoded on a worker, and a row whose text is no
// picture goes again.
QCoro::Task<void> showSignature(QPointer<QWidget> row, QPointer<SignatureImage> view, QString base64, QString logTag)
{
    // The strings are taken by value because this coroutine outlives the call that started it. The
    // tag is passed explicitly, as a default argument does not apply through a function pointer.
    const QImage image = co_await QtConcurrent::run(&orderdetail::decodeSignature, base64, logTag);
    // The card may have been cleared during the decoding, taking the row and its box along.
    if (!row || !view)
        co_return;
    if (image.isNull()) {
        // Hidden first, since deleteLater() removes the row only once control is back in the event
        // loop.
        row->hide();
        row->deleteLater();
        co_return;
    }
    view->setImage(image);
}

// An empty text counts as no signature. anySignature() and buildSignaturesCard() both ask here, so
// they agree on which signatures get a row.
bool filled(const std::optional<QString>& text) { return text && !text->isEmpty(); }

} // namespace

QLabel* detailLabel(const QString& value, int px, const char* role, QWidget* parent, int weight)
{
    QLabel* l = roleLabel(value, px, role, parent, weight);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QWidget* detailInfoRow(const QString& icon, ColorRole iconColor, const QString& label, const QString& value,
                       const char* objectName, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Aligned to the top, like the label after it, so both stay beside the first line when the
    // value wraps.
    layout->addWidget(new IconView(icon, 16, iconColor, row), 0, Qt::AlignTop);
    layout->addWidget(detailLabel(label + QStringLiteral("："), 14, "text2", row), 0, Qt::AlignTop);
    auto* v = detailLabel(value, 14, "text", row);
    v->setObjectName(QString::fromLatin1(objectName));
    v->setWordWrap(true);
    layout->addWidget(v, 1);
    return row;
}

Card* buildFaultCard(const QString& description, const QStringList& photos, const MediaServices& media,
                    int photoEdge)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("faultCard"));
    card->setTitle(QStringLiteral("故障描述"));
    auto* text = detailLabel(description, 14, "text", card);
    text->setObjectName(QStringLiteral("faultDescription"));
    text->setWordWrap(true);
    card->body()->addWidget(text);
    if (!photos.isEmpty()) {
        QWidget* grid = buildPhotoGrid(photos, media, card, photoEdge);
        grid->setObjectName(QStringLiteral("faultPhotos"));
        card->body()->addWidget(grid);
    }
    return card;
}

// Entries are shown in the order given and are not sorted here; the gold dot goes to whichever
// comes first, so the caller decides which entry is highlighted.
Card* buildProgressTimeline(const QList<TimelineEntry>& entries, const MediaServices& media)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("timelineCard"));
    if (entries.isEmpty()) {
        // The empty card has no visible title, so the heading is given as its accessible name.
        card->setAccessibleName(QStringLiteral("维修进度"));
        auto* none = detailLabel(QStringLiteral("暂无进度记录"), 14, "text2", card);
        none->setObjectName(QStringLiteral("timelineEmpty"));
        none->setAlignment(Qt::AlignCenter);
        card->body()->addWidget(none);
        return card;
    }
    card->setTitle(QStringLiteral("维修进度"));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TimelineEntry& entry = entries[i];
        // With three entries the rows at 0 and 1 carry a line and the row at 2 does not; the last
        // row also drops its bottom margin.
        const bool last = i + 1 == entries.size();
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("timelineEntry"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        const PaletteColor dot = i == 0 ? PaletteColor(ColorRole::Gold) : PaletteColor(ColorRole::Text2);
        layout->addWidget(new TimelineRail(dot, !last, row));
        auto* column = new QVBoxLayout;
        // The gap of 16 lies inside the row and not between rows, so the rail, which spans the
        // whole row, draws its line through it.
        column->setContentsMargins(0, 0, 0, last ? 0 : 16);
        column->setSpacing(4);
        column->addWidget(new TimelineHead(entry.label, entry.time, row));
        if (!entry.content.isEmpty()) {
            auto* content = detailLabel(entry.content, 13, "text2", row);
            content->setObjectName(QStringLiteral("timelineContent"));
            content->setWordWrap(true);
            column->addWidget(content);
        }
        // Tests only whether a name is present, so an empty one still gets its line.
        if (entry.userName) {
            auto* who = detailLabel(QStringLiteral("— ") + *entry.userName, 12, "text2", row);
            who->setObjectName(QStringLiteral("timelineUser"));
            column->addWidget(who);
        }
        if (!entry.photos.isEmpty())
            column->addWidget(buildPhotoGrid(entry.photos, media, row));
        layout->addLayout(column, 1);
        card->body()->addWidget(row);
    }
    return card;
}

namespace orderdetail {

// Runs on a worker thread for the signatures card, so it must not touch any widget. Both failures
// end in a null image, which showSignature() takes as the sign to drop the row.
QImage decodeSignature(const QString& base64, const QString& logTag)
{
    // Strict decoding refuses the text at the first character outside the base64 alphabet, where
    // the default would skip it and return altered bytes. A "data:image/png;base64," prefix is
    // refused too, because of its colon.
    const auto bytes = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty()) {
        qWarning().noquote() << logTag + QStringLiteral(" 签名解码失败: 不是有效的 base64");
        return {};
    }
    // No format is named, so Qt detects it from the bytes, and any image type it can read is
    // accepted.
    QImage image = QImage::fromData(bytes.decoded);
    if (image.isNull())
        qWarning().noquote() << logTag + QStringLiteral(" 签名解码失败: 不是图片");
    return image;
}

} // namespace orderdetail

// The list has an entry for each of the three steps, signed or not; unsigned ones are left out
// later, when the card is built.
QList<SignatureShown> approvalSignaturesShown(const ApprovalSignatures& signatures)
{
    return {{QStringLiteral("调度员审批"), signatures.dispatcherSignature},
            {QStringLiteral("科级审批"), signatures.leaderSignature},
            {QStringLiteral("处室审批"), signatures.deptSignature}};
}

bool anySignature(const QList<SignatureShown>& signatures)
{
    return std::any_of(signatures.begin(), signatures.end(), [](const SignatureShown& s) { return filled(s.base64); });
}

Card* buildSignaturesCard(const QList<SignatureShown>& signatures, int boxHeight, const QString& logTag)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("signatureCard"));
    card->setTitle(QStringLiteral("审批签字"));
    for (const SignatureShown& signature : signatures) {
        // Also guards the dereference of base64 further down.
        if (!filled(signature.base64))
            continue;
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("signatureRow"));
        row->setAccessibleName(signature.label);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(6);
        column->addWidget(detailLabel(signature.label, 13, "text2", row));
        // The box has its fixed height from the start, so the card does not jump when the picture
        // arrives.
        auto* view = new SignatureImage(QImage(), boxHeight, row);
        column->addWidget(view);
        card->body()->addWidget(row);
        // Each row has a task of its own, so a slow or unreadable signature does not hold up the
        // others.
        spawn(row, showSignature(row, view, *signature.base64, logTag));
    }
    return card;
}

// The pad must not be null. It becomes a child of the card, so it has to be taken out again before
// the card is deleted; OrderDetailFrame::parkKeptWidgets() does this.
Card* buildSigningCard(const QString& title, SignaturePad* pad, bool confirmed)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("approvalSignatureCard"));
    card->setTitle(title);
    card->body()->addWidget(detailLabel(QStringLiteral("请手写签名或使用历史签名"), 13, "text2", card));
    pad->setParent(card);
    // Needed because setParent() hides the widget. It comes after the move, so the pad never
    // appears as a window of its own.
    pad->show();
    card->body()->addWidget(pad);
    if (confirmed) {
        auto* tick = new QWidget(card);
        tick->setObjectName(QStringLiteral("signatureConfirmed"));
        auto* row = new QHBoxLayout(tick);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new IconView(QStringLiteral("check_circle"), 18, ColorRole::Success, tick));
        row->addWidget(detailLabel(QStringLiteral("签名已确认"), 13, "success", tick));
        row->addStretch(1);
        card->body()->addWidget(tick);
    }
    return card;
}
