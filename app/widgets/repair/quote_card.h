#pragma once
// The quote card of the order detail page: the shop's quote (total, parts, labour, days,
// explanation, photos, the last rejection's reason) and the dispatcher's market inquiry, as
// inputs while the dispatcher reviews the quote and read-only for the approvers afterwards.
#include "app_export.h"
#include "theme/app_palette.h"
#include "models/repair_order.h"
#include "models/user.h"
#include "widgets/media_thumbnail.h"

#include <QList>
#include <QString>
#include <optional>

class Card;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// One line of a quote's "parts_list".
struct APP_EXPORT QuotePartRow {
    QString name;
    QString qty; // the number as the server wrote it
    double price = 0;
};

// The part rows of a "parts_list" text; none (and a log line under `logTag`) when the text is
// not a JSON array of objects.
APP_EXPORT std::optional<QList<QuotePartRow>> parseQuoteParts(const QString& partsList,
                                                              const QString& logTag = QStringLiteral("[RepairOrder]"));
// One line per part under the parts cost: a small dot in `dot`, the name, "×qty  ¥price".
APP_EXPORT QWidget* buildQuotePartLines(const QList<QuotePartRow>& parts, ColorRole dot, QWidget* parent);
// "驳回原因：<reason>" with an error icon in a box tinted with the danger colour.
APP_EXPORT QWidget* buildRejectReasonBox(const QString& reason, QWidget* parent);

// Whether the card shows the inquiry box to `user`.
APP_EXPORT bool showInquiryFields(const RepairOrder& order, const std::optional<User>& user);
// Whether the box holds the inputs (the dispatcher reviewing the quote) rather than the record.
APP_EXPORT bool editsInquiry(const RepairOrder& order, const std::optional<User>& user);

// The page's inquiry inputs: owned by the page, so typed text outlives every rebuild of the
// card; the card only places them.
struct QuoteInquiryInputs {
    QLineEdit* price = nullptr;
    QPlainTextEdit* notes = nullptr;
};

APP_EXPORT Card* buildQuoteCard(const RepairOrder& order, const std::optional<User>& user,
                                QuoteInquiryInputs inputs, MediaServices media, QWidget* parent);

// A wrapping row of photo thumbnails (`edge` pixels square) over `photos`.
APP_EXPORT QWidget* buildPhotoGrid(const QStringList& photos, MediaServices media, QWidget* parent, int edge = 60);
