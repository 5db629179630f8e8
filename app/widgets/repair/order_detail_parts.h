#pragma once
// Pieces both order detail pages show (the internal repair order and the external one): the
// fault card, the progress timeline, the card of the signatures given so far and the card the
// signing person signs on.
#include "app_export.h"
#include "theme/app_palette.h"
#include "models/repair_order.h"
#include "widgets/media_thumbnail.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Card;
class QLabel;
class QWidget;
class SignaturePad;

// A label of the detail pages: the app font at `px`, a palette role, selectable.
APP_EXPORT QLabel* detailLabel(const QString& value, int px, const char* role, QWidget* parent,
                               int weight = QFont::Normal);

// An information row: an icon in `iconColor`, "<label>：" in text2, the value in text (named
// `objectName`, wrapping).
APP_EXPORT QWidget* detailInfoRow(const QString& icon, ColorRole iconColor, const QString& label, const QString& value,
                                  const char* objectName, QWidget* parent);

// "故障描述": the description, and the photos (squares of `photoEdge`) when there are any.
APP_EXPORT Card* buildFaultCard(const QString& description, const QStringList& photos, const MediaServices& media,
                                int photoEdge);

// One row of a progress timeline.
struct TimelineEntry {
    QString label;
    QString time;    // as shown
    QString content; // no line when empty
    std::optional<QString> userName; // "— <name>"; an empty name reads "— " alone
    QStringList photos;
};

// "维修进度" and one row per entry: a dot (gold for the first, text2 for the others) joined to
// the next row's by a line; "暂无进度记录" centred when there is none.
APP_EXPORT Card* buildProgressTimeline(const QList<TimelineEntry>& entries, const MediaServices& media);

// One signature of the signatures card: its label and base64 PNG text.
struct SignatureShown {
    QString label;
    std::optional<QString> base64;
};

namespace orderdetail {
// The base64 PNG of a stored signature; a null image (and a log line under `logTag`) when it
// is not base64 or not an image.
APP_EXPORT QImage decodeSignature(const QString& base64, const QString& logTag = QStringLiteral("[RepairOrder]"));
} // namespace orderdetail

// An order's three approval signatures under their labels ("调度员审批", "科级审批", "处室审批").
APP_EXPORT QList<SignatureShown> approvalSignaturesShown(const ApprovalSignatures& signatures);
// Whether any signature is a non-empty text (the signatures card is shown).
APP_EXPORT bool anySignature(const QList<SignatureShown>& signatures);
// "审批签字": each filled signature's label above a white box `boxHeight` high with the image
// fitted whole. One that does not decode drops its own row only.
APP_EXPORT Card* buildSignaturesCard(const QList<SignatureShown>& signatures, int boxHeight, const QString& logTag);

// The card the signing person signs on: `title`, the hint, the page's pad (placed, not
// owned), and "签名已确认" once the pad has handed a signature over.
APP_EXPORT Card* buildSigningCard(const QString& title, SignaturePad* pad, bool confirmed);
