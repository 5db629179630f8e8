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

// How a detail page's quote card reads where the internal and the external order's pages
// differ; the lines shown, and when, are the same.
struct QuoteCardLook {
    int amountPx = 18;
    ColorRole partDot = ColorRole::Text2;
    QString detailPrefix = QStringLiteral("报价说明：");
    // Every line wraps, rather than the explanation alone.
    bool wrapEveryLine = false;
    // An empty parts list text is tried (and logged as undecodable) rather than taken as none.
    bool tryEmptyPartsList = false;
    QString logTag = QStringLiteral("[RepairOrder]");
};

// "报价信息" with the quote's lines, top to bottom: the amount (two decimals, no separators);
// the parts cost and its part lines when the cost is above 0; labour plus work hours when above
// 0; the estimated days; the explanation. The page adds what follows.
APP_EXPORT Card* buildQuoteLines(const OrderQuote& quote, const QuoteCardLook& look, QWidget* parent = nullptr);

// The internal order's card: the quote's lines, the dispatcher's inquiry, the damaged and new
// parts' photos and the last rejection's reason.
APP_EXPORT Card* buildQuoteCard(const RepairOrder& order, const std::optional<User>& user,
                                QuoteInquiryInputs inputs, MediaServices media, QWidget* parent);

// A wrapping row of photo thumbnails (`edge` pixels square) over `photos`.
APP_EXPORT QWidget* buildPhotoGrid(const QStringList& photos, MediaServices media, QWidget* parent, int edge = 60);
