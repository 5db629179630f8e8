/*
 * Builds a form for a repair quote, checks it and sends it for one order. Edits to parts, costs
 * and photos end in refresh() or refreshPhotos(), which derive the visible state from the fields,
 * m_photos and two guards, m_uploads and m_submitting. Sending runs from the button or submit()
 * through FormSubmit to checkAndSend(), which validates and sets m_submitting, and then to send(),
 * which clears it. Uploads and sending are coroutines that can outlive the page, so they hold a
 * QPointer to it and test it after a wait before touching members.
 */
#include "pages/repair/submit_quote_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "providers/admin_provider.h"
#include "providers/repair_provider.h"
#include "services/local_media_store.h"
#include "services/repair_service.h"
#include "services/upload_service.h"
#include "state/store.h"
#include "utils/file_read.h"
#include "utils/number_text.h"
#include "widgets/failed_uploads.h"
#include "widgets/media_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/card.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QValidator>
#include <QVBoxLayout>
#include <cmath>


namespace {

constexpr int kSuccessMs = 2000;

// Money as typed: at most seven digits, then at most two decimals. An edit that would leave
// anything else is refused and the field keeps its text.
class MoneyValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Every part of the pattern is optional, so an empty field, "12.", ".5" and a lone "." are
        // all accepted while typing. The readers below decide what such text is worth. QLineEdit
        // does not refuse text set with setText(), so a prefilled amount may lie outside this
        // pattern.
        static const QRegularExpression money(QStringLiteral("^[0-9]{0,7}(\\.[0-9]{0,2})?$"));
        return money.match(input).hasMatch() ? Acceptable : Invalid;
    }
};

// Whole numbers as typed: every character but 0-9 is dropped from the user's edits ("3天"
// gives 3). Text the page writes itself is left alone, so it is not a validator.
void keepDigitsOnly(QLineEdit* field)
{
    // textEdited fires for the user's edits only, so the setText() below does not call this
    // handler again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        QString digits;
        const int cursor = field->cursorPosition();
        // Each dropped character left of the cursor moves it back by one: "3天" with the cursor at
        // 2 becomes "3" with the cursor at 1. Without this, a paste in the middle of the number
        // would throw the cursor to the end.
        int newCursor = cursor;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c >= u'0' && c <= u'9')
                digits += c;
            else if (i < cursor)
                --newCursor;
        }
        // Leaving early when nothing was dropped keeps the field's undo history and selection,
        // which setText() would reset.
        if (digits == text)
            return;
        field->setText(digits);
        field->setCursorPosition(newCursor);
    });
}

std::optional<double> readDecimal(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The pattern rules out decimals and inner spaces but lets a sign through, so range checks stay
// with the caller. A number too large for 64 bits gives nothing rather than a clipped value.
std::optional<qint64> readWhole(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(appFont(14, QFont::Medium));
    label->setProperty("fg", AppPalette::roleName(ColorRole::Text2));
    return label;
}

QLineEdit* lineField(const QString& hint, const QString& accessible, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setAccessibleName(accessible);
    field->setClearButtonEnabled(false);
    return field;
}

QPushButton* textButton(const QString& icon, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setIcon(AppIcons::icon(icon, 18, AppColors::gold()));
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A label on a box: the mismatch warning (danger text on a faint danger tint, danger border)
// or the total (surface2 with the border colour). Colours are read when painted.
class BoxLabel : public QLabel {
public:
    BoxLabel(bool warning, QWidget* parent) : QLabel(parent), m_warning(warning)
    {
        setContentsMargins(12, 10, 12, 10);
        setWordWrap(true);
        setProperty("fg", AppPalette::roleName(ColorRole::Danger));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before QLabel::paintEvent() opens its own on the
            // same widget; Qt allows only one active painter per device.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = m_warning ? AppColors::danger() : AppColors::surface2();
            QColor edge = m_warning ? AppColors::danger() : AppColors::border();
            if (m_warning) {
                fill.setAlphaF(0.1);
                edge.setAlphaF(0.5);
            }
            p.setPen(QPen(edge, 1));
            p.setBrush(fill);
            // Half a pixel of inset centres the one-pixel pen on whole pixels, so the border stays
            // sharp and is not cut off at the widget's edge.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        QLabel::paintEvent(event);
    }

private:
    bool m_warning;
};

} // namespace

// Every widget that refresh() touches must exist before the first text change, because the field
// handlers call it at once. That is why the first row and the prefill come last. Throws
// std::logic_error without a store, since the rest of the page dereferences it unchecked.
SubmitQuotePage::SubmitQuotePage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent),
      m_ctx(ctx),
      m_store(ctx.store),
      m_orderId(ctx.intParam(QStringLiteral("orderId"))),
      m_reQuote(ctx.flag(QStringLiteral("reQuote")))
{
    // A photo whose upload failed stays, with 重试, until it is retried or dropped.
    m_failedUploads = new FailedUploads(this, [this](FailedUpload item) { return uploadPhoto(std::move(item.bytes), std::move(item.name)); });
    // refreshPhotos() places the failed tiles together with the uploaded ones, so a change in the
    // failed list rebuilds the whole strip.
    connect(m_failedUploads, &FailedUploads::changed, this, [this] { refreshPhotos(); });
    setObjectName(QStringLiteral("submitQuotePage"));
    if (!m_store)
        throw std::logic_error("SubmitQuotePage needs a store");
    const QString action = m_reQuote ? QStringLiteral("重新报价") : QStringLiteral("提交报价");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(action, m_ctx.router, this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("quoteScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 24);
    body->setSpacing(8);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // Parts.
    body->addWidget(fieldLabel(QStringLiteral("配件清单"), content));
    auto* rows = new QWidget(content);
    m_rowsColumn = new QVBoxLayout(rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(8);
    body->addWidget(rows);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->setSpacing(8);
    m_addPart = textButton(QStringLiteral("add"), QStringLiteral("添加配件"), content);
    m_addPart->setObjectName(QStringLiteral("addPartButton"));
    connect(m_addPart, &QPushButton::clicked, this, [this] {
        addRow();
        refresh();
    });
    m_sumParts = textButton(QStringLiteral("calculate"), QStringLiteral("按明细汇总"), content);
    m_sumParts->setObjectName(QStringLiteral("sumPartsButton"));
    // Setting the text fires textChanged, so refresh() runs and the mismatch warning goes away
    // without a separate call. Rows of 2 at 150 and 1 at 80.50 write "380.50".
    connect(m_sumParts, &QPushButton::clicked, this, [this] { m_partsCost->setText(twoDecimals(partsDetailTotal())); });
    rowButtons->addWidget(m_addPart);
    rowButtons->addWidget(m_sumParts);
    rowButtons->addStretch(1);
    body->addLayout(rowButtons);

    m_mismatch = new BoxLabel(true, content);
    m_mismatch->setObjectName(QStringLiteral("partsMismatchWarning"));
    m_mismatch->setFont(appFont(13));
    body->addWidget(m_mismatch);

    // Costs.
    auto* costs = new QHBoxLayout;
    costs->setSpacing(12);
    // The field is passed as a reference to the member pointer, so the helper both builds the
    // input and stores it in m_partsCost or m_laborCost. The signal handler captures only the
    // page, because the helper's by-reference captures end with the constructor.
    const auto costColumn = [&](const QString& label, QLineEdit*& field, const char* name) {
        auto* col = new QVBoxLayout;
        col->setSpacing(6);
        col->addWidget(fieldLabel(label, content));
        field = lineField(QStringLiteral("0.00"), label, content);
        field->setObjectName(QString::fromLatin1(name));
        field->setValidator(new MoneyValidator(field));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
        col->addWidget(field);
        costs->addLayout(col, 1);
    };
    costColumn(QStringLiteral("配件总费用"), m_partsCost, "partsCostInput");
    costColumn(QStringLiteral("人工工时费"), m_laborCost, "laborCostInput");
    body->addSpacing(4);
    body->addLayout(costs);

    auto* daysRow = new QHBoxLayout;
    daysRow->setSpacing(12);
    auto* daysColumn = new QVBoxLayout;
    daysColumn->setSpacing(6);
    daysColumn->addWidget(fieldLabel(QStringLiteral("维修天数 *"), content));
    m_days = lineField(QStringLiteral("1~90"), QStringLiteral("维修天数"), content);
    m_days->setObjectName(QStringLiteral("daysInput"));
    m_days->setInputMethodHints(Qt::ImhDigitsOnly);
    // The days field has no textChanged handler: the days affect neither the total nor the warning
    // and are read only when sending.
    keepDigitsOnly(m_days);
    daysColumn->addWidget(m_days);
    daysRow->addLayout(daysColumn, 1);
    daysRow->addStretch(1);
    body->addSpacing(4);
    body->addLayout(daysRow);

    body->addSpacing(4);
    body->addWidget(fieldLabel(QStringLiteral("合计报价"), content));
    m_total = new BoxLabel(false, content);
    m_total->setObjectName(QStringLiteral("quoteTotal"));
    m_total->setFont(appFont(20, QFont::Bold));
    m_total->setAccessibleName(QStringLiteral("合计报价"));
    m_total->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(m_total);

    // Photos.
    auto* photoCard = new Card(content);
    photoCard->setObjectName(QStringLiteral("damagePhotosCard"));
    photoCard->setTitle(QStringLiteral("损坏配件照片"));
    auto* photoArea = new QWidget(photoCard);
    m_photoFlow = new FlowLayout(photoArea, 8, 8);
    m_photoFlow->setContentsMargins(0, 0, 0, 0);
    m_cameraTile = new AddPhotoTile(QStringLiteral("photo_camera"), QStringLiteral("拍照"), photoArea);
    m_cameraTile->setObjectName(QStringLiteral("cameraTile"));
    UploadSource::camera(static_cast<QAbstractButton*>(m_cameraTile), [this] { return cameraPhoto(); });
    m_galleryTile = new AddPhotoTile(QStringLiteral("photo_library"), QStringLiteral("相册"), photoArea);
    m_galleryTile->setObjectName(QStringLiteral("galleryTile"));
    new UploadSource(static_cast<QAbstractButton*>(m_galleryTile), [this] { return galleryPhotos(); });
    m_photoFlow->addWidget(m_cameraTile);
    m_photoFlow->addWidget(m_galleryTile);
    photoCard->body()->addWidget(photoArea);
    body->addSpacing(4);
    body->addWidget(photoCard);

    // Explanation.
    body->addSpacing(4);
    body->addWidget(fieldLabel(QStringLiteral("报价说明"), content));
    m_detail = new QPlainTextEdit(content);
    m_detail->setObjectName(QStringLiteral("quoteDetailInput"));
    m_detail->setPlaceholderText(QStringLiteral("详细说明维修方案、配件清单等..."));
    m_detail->setAccessibleName(QStringLiteral("报价说明"));
    // Tab moves on to the next control instead of inserting a tab character, which would trap
    // keyboard users in this field.
    m_detail->setTabChangesFocus(true);
    m_detail->setFont(appFont(14));
    // Room for four lines in the field's own font plus 22 pixels, so the font must be set before
    // this line.
    m_detail->setFixedHeight(QFontMetrics(m_detail->font()).lineSpacing() * 4 + 22);
    body->addWidget(m_detail);

    body->addSpacing(12);
    m_submit = new QPushButton(action, content);
    m_submit->setObjectName(QStringLiteral("submitQuoteButton"));
    m_submit->setAccessibleName(action);
    m_submit->setFont(appFont(16, QFont::DemiBold));
    m_submit->setFixedHeight(48);
    m_submit->setCursor(Qt::PointingHandCursor);
    m_formSubmit = new FormSubmit(this, [this] { return checkAndSend(); });
    m_formSubmit->bind(m_submit);
    // The spinner sits in a layout inside the button. refresh() blanks the button's text while
    // sending, so the two never overlap.
    auto* spinnerRow = new QHBoxLayout(m_submit);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusyIndicator(22, m_submit);
    m_spinner->setObjectName(QStringLiteral("submitSpinner"));
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinner->hide();
    body->addWidget(m_submit);
    body->addStretch(1);

    // The form starts with one blank row. A prefill that can read the previous parts list replaces
    // it; otherwise it stays for the user to fill.
    addRow();
    if (m_reQuote)
        prefillFromPreviousQuote();
    refresh();
}

SubmitQuotePage::~SubmitQuotePage() = default;

void SubmitQuotePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

// Appends a part line and its record in m_rows, without calling refresh(): callers do that once
// they have added all their rows. The returned reference points into m_rows, so a later addRow()
// or clearRows() can leave it dangling.
SubmitQuotePage::PartRow& SubmitQuotePage::addRow(const QString& name, const QString& qty, const QString& price)
{
    PartRow row;
    // Created without a parent; adding it to m_rowsColumn below gives it one, and with it an
    // owner.
    row.line = new QWidget;
    row.line->setObjectName(QStringLiteral("partRow"));
    auto* layout = new QHBoxLayout(row.line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    row.name = lineField(QStringLiteral("配件名称"), QStringLiteral("配件名称"), row.line);
    row.name->setObjectName(QStringLiteral("partName"));
    row.name->setText(name);
    row.qty = lineField(QStringLiteral("数量"), QStringLiteral("数量"), row.line);
    row.qty->setObjectName(QStringLiteral("partQty"));
    row.qty->setInputMethodHints(Qt::ImhDigitsOnly);
    row.qty->setText(qty);
    keepDigitsOnly(row.qty);
    row.price = lineField(QStringLiteral("单价"), QStringLiteral("单价"), row.line);
    row.price->setObjectName(QStringLiteral("partPrice"));
    row.price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row.price->setText(price);
    row.price->setValidator(new MoneyValidator(row.price));
    layout->addWidget(row.name, 2);
    layout->addWidget(row.qty, 1);
    layout->addWidget(row.price, 1);
    // Connected after the initial texts are set, so filling a row does not trigger a refresh while
    // the row is still missing from m_rows.
    for (QLineEdit* field : {row.name, row.qty, row.price})
        connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    m_rowsColumn->addWidget(row.line);
    // New widgets join the end of Qt's focus chain, behind the submit button, although the row
    // appears near the top. The tab order is therefore redone for each row.
    orderTabByLayout(this);
    m_rows.append(row);
    return m_rows.last();
}

void SubmitQuotePage::clearRows()
{
    // Rows are hidden at once because deleteLater() only acts when control returns to the event
    // loop; until then they would still take up space beside their replacements. Clearing m_rows
    // takes them out of the totals immediately.
    for (const PartRow& row : std::as_const(m_rows)) {
        row.line->hide();
        row.line->deleteLater();
    }
    m_rows.clear();
}

// Fills the form from the order detail the store already holds. When there is no value, or it is
// still loading, the form is left blank. Failures are logged and never stop the page from opening,
// and whatever was filled before the failure stays.
void SubmitQuotePage::prefillFromPreviousQuote()
{
    try {
        const QueryState<OrderDetailResult>& query = m_store->read(orderDetailProvider(m_orderId));
        if (!query.hasValue() || query.isLoading())
            return;
        const RepairOrder& order = query.value().order;
        m_partsCost->setText(shortestRealText(order.partsCost.value_or(0)));
        // The form has a single field for labour and hours, so the two stored costs are added: 300
        // and 50 show as 350. A missing cost counts as 0.
        m_laborCost->setText(shortestRealText(order.laborCost.value_or(0) + order.hoursCost.value_or(0)));
        // A missing or non-positive day count leaves the field empty, so the user has to enter one
        // before sending.
        m_days->setText(order.estimatedDays && *order.estimatedDays >= 1 ? QString::number(*order.estimatedDays)
                                                                         : QString());
        m_detail->setPlainText(order.quoteDetail.value_or(QString()));
        if (order.partsList && !order.partsList->isEmpty()) {
            try {
                std::optional<QString> fault;
                const QList<QuotePartEntry> parts = QuotePartEntry::listFromText(*order.partsList, &fault);
                // The old rows go only after parsing has returned, so a list that throws leaves
                // the blank row in place.
                clearRows();
                for (const QuotePartEntry& part : parts)
                    addRow(part.name, part.qty, part.price);
                // A fault is raised only after the readable entries have become rows: the user
                // keeps what could be read, and the handler below logs the problem.
                if (fault)
                    throw FormatError(*fault);
            } catch (const std::exception& e) {
                qWarning().noquote() << QStringLiteral("[SubmitQuote] 解析配件明细失败: %1").arg(errorText(e));
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[SubmitQuote] 加载已有报价失败: %1").arg(errorText(e));
    }
}

double SubmitQuotePage::partsCost() const { return readDecimal(m_partsCost->text()).value_or(0); }

double SubmitQuotePage::laborCost() const { return readDecimal(m_laborCost->text()).value_or(0); }

// Sums quantity times unit price over the named rows. A row without a name is ignored even when it
// has numbers, and an unreadable quantity or price counts as 0: 2 at 150 plus an unnamed 5 at 10
// gives 300.
double SubmitQuotePage::partsDetailTotal() const
{
    double total = 0;
    for (const PartRow& row : m_rows) {
        if (row.name->text().trimmed().isEmpty())
            continue;
        total += double(readWhole(row.qty->text()).value_or(0)) * readDecimal(row.price->text()).value_or(0);
    }
    return total;
}

// With no named part there is nothing to compare, so a lump sum alone is never a mismatch. The
// 0.01 tolerance absorbs floating-point noise in the products: 300 against 299.50 is reported,
// while a difference in the last binary digits is not.
bool SubmitQuotePage::partsMismatch() const
{
    const bool named = std::any_of(m_rows.begin(), m_rows.end(),
                                   [](const PartRow& r) { return !r.name->text().trimmed().isEmpty(); });
    return named && std::abs(partsDetailTotal() - partsCost()) > 0.01;
}

// Derives buttons, warning, total and spinner from the current fields and guards. It keeps no
// state and changes no input field, so it can be called after any change and as often as needed.
void SubmitQuotePage::refresh()
{
    const bool named = std::any_of(m_rows.begin(), m_rows.end(),
                                   [](const PartRow& r) { return !r.name->text().trimmed().isEmpty(); });
    m_sumParts->setVisible(named);
    const bool mismatch = partsMismatch();
    if (mismatch)
        m_mismatch->setText(QStringLiteral("明细合计 ¥%1，与配件总费用不一致").arg(twoDecimals(partsDetailTotal())));
    m_mismatch->setVisible(mismatch);
    m_total->setText(QStringLiteral("¥") + twoDecimals(partsCost() + laborCost()));
    // Sending waits for uploads because the quote takes a copy of m_photos; a photo that finished
    // later would be left out.
    m_submit->setEnabled(!m_submitting && m_uploads == 0);
    // The accessible name holds the caption chosen in the constructor, so the text can be restored
    // from it after sending.
    m_submit->setText(m_submitting ? QString() : m_submit->accessibleName());
    m_spinner->setVisible(m_submitting);
}

MediaServices SubmitQuotePage::media() const { return mediaServicesOf(*m_store); }

// Rebuilds the strip from m_photos: uploaded photos first, then failed ones, then the two add
// tiles. Call it after each change to m_photos, since tiles hold a copy of the list and their
// index for it.
void SubmitQuotePage::refreshPhotos()
{
    while (QLayoutItem* item = m_photoFlow->takeAt(0)) {
        QWidget* w = item->widget();
        delete item;
        // The two add tiles are reused and must survive. Other tiles are deleted later, not now,
        // because this may be running inside the remove callback of one of them.
        if (w && w != m_cameraTile && w != m_galleryTile) {
            w->hide();
            w->deleteLater();
        }
    }
    const MediaServices services = media();
    for (int i = 0; i < m_photos.size(); ++i) {
        MediaThumbnailOptions options;
        options.size = 80;
        options.allPaths = m_photos;
        options.index = i;
        const QString path = m_photos.at(i);
        options.onRemove = [this, path] {
            // By reference, not index: an upload may have finished since this tile was built.
            m_photos.removeOne(path);
            refreshPhotos();
        };
        auto* thumb = new MediaThumbnail(path, services, options, m_cameraTile->parentWidget());
        thumb->setObjectName(QStringLiteral("damagePhoto"));
        m_photoFlow->addWidget(thumb);
        thumb->show();
    }
    m_failedUploads->placeTiles(m_cameraTile->parentWidget(), m_photoFlow);
    m_photoFlow->addWidget(m_cameraTile);
    m_photoFlow->addWidget(m_galleryTile);
    orderTabByLayout(this);
}

void SubmitQuotePage::message(const QString& text)
{
    showSnackBar(this, text);
}

// Uploads one image and appends its reference to m_photos. Bytes and name are taken by value, so
// they live in the coroutine through the wait and are still there to hand to m_failedUploads for a
// retry. An empty reference adds no photo.
QCoro::Task<void> SubmitQuotePage::uploadPhoto(QByteArray bytes, QString name)
{
    QPointer<SubmitQuotePage> self(this);
    // Counted before the first wait, so the submit button is already disabled when control returns
    // to the event loop.
    ++m_uploads;
    refresh();
    QString failure;
    bool failed = false;
    try {
        UploadService& uploads = m_store->appContext().uploads();
        QString reference;
        reference = co_await uploads.uploadImage(bytes, name);
        if (!self)
            co_return;
        if (!reference.isEmpty()) {
            m_photos.append(reference);
            refreshPhotos();
        }
    } catch (const std::exception& e) {
        failed = true;
        failure = errorText(e);
    }
    // The page may also have gone when the upload threw, which skips the check inside the try
    // block.
    if (!self)
        co_return;
    if (failed) {
        message(QStringLiteral("上传照片失败: ") + failure);
        m_failedUploads->add(FailedUpload{bytes, name});
    }
    --m_uploads;
    refresh();
}

// Ends quietly when no photo comes back or the page has closed meanwhile.
QCoro::Task<void> SubmitQuotePage::cameraPhoto()
{
    QPointer<SubmitQuotePage> self(this);
    const std::optional<CameraPhoto> photo = co_await MediaPicker::openCameraSingle(m_store->appContext());
    if (!self || !photo)
        co_return;
    co_await uploadPhoto(photo->bytes, photo->name);
}

QCoro::Task<void> SubmitQuotePage::galleryPhotos()
{
    QPointer<SubmitQuotePage> self(this);
    Platform* platform = m_store->appContext().platform();
    QList<FilePicker::Picked> files;
    try {
        // A missing picker is thrown as an error so that it shares the handler with a failing one:
        // both are logged and leave the form unchanged.
        if (!platform || !platform->filePicker)
            throw AppError(QStringLiteral("没有可用的文件选择器"));
        files = co_await platform->filePicker->pick(FilePicker::Kind::Image, true);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[SubmitQuote] 选择照片失败: %1").arg(errorText(e));
        co_return;
    }
    if (!self || files.isEmpty())
        co_return;
    // The whole batch counts as one upload in progress, so the quote cannot be sent between
    // two of its photos.
    ++m_uploads;
    refresh();
    for (const FilePicker::Picked& file : files) {
        const QString name = MediaPicker::uploadName(file.path, {});
        const MediaPicker::PreparedPhoto prepared = co_await MediaPicker::preparePicked(
            file.path, file.size, name, MediaPicker::kCameraMaxWidth, MediaPicker::kCameraQuality);
        if (!self)
            co_return;
        // A photo that cannot be prepared is reported and skipped; the rest of the batch goes on.
        if (!prepared.ok) {
            message(prepared.error);
            continue;
        }
        co_await uploadPhoto(prepared.bytes, prepared.name);
        if (!self)
            co_return;
    }
    // Releases the batch's own count. With two photos m_uploads runs 1, 2, 1, 2, 1, 0, so it
    // reaches zero, and the button comes back, only here.
    --m_uploads;
    refresh();
}

// Takes the same route through m_formSubmit as a click on the button.
void SubmitQuotePage::submit()
{
    spawn(this, m_formSubmit->submit());
}

// Checks the form from days to total and stops at the first problem with one message, so nothing
// is sent and the input stays as typed. Only a form that passes everything sets m_submitting.
QCoro::Task<void> SubmitQuotePage::checkAndSend()
{
    if (m_submitting)
        co_return;
    const std::optional<qint64> days = readWhole(m_days->text());
    if (!days) {
        message(QStringLiteral("请填写维修天数"));
        co_return;
    }
    if (*days < 1 || *days > 90) {
        message(QStringLiteral("维修天数须为1~90天"));
        co_return;
    }
    const double parts = partsCost();
    const double labor = laborCost();
    // The validator allows no sign, so a negative amount can only come from prefilled text.
    // Testing each cost before the total keeps -50 and 100 from passing as 50.
    if (parts < 0 || labor < 0) {
        message(QStringLiteral("费用不能为负数"));
        co_return;
    }
    QList<QuotePart> list;
    for (const PartRow& row : std::as_const(m_rows)) {
        const QString name = row.name->text().trimmed();
        if (name.isEmpty())
            continue;
        const qint64 qty = readWhole(row.qty->text()).value_or(0);
        // An unreadable price becomes -1 and is refused, whereas a typed 0 is allowed for a free
        // part. The quantity falls back to 0, which is refused as well.
        const double price = readDecimal(row.price->text()).value_or(-1);
        if (qty <= 0 || price < 0) {
            message(QStringLiteral("配件「%1」的数量或单价不正确").arg(name));
            co_return;
        }
        list.append(QuotePart{name, qty, price});
    }
    const double detail = partsDetailTotal();
    // Applies the same tolerance as the on-screen warning, but here a mismatch blocks sending. A
    // quote without named parts skips the test.
    if (!list.isEmpty() && std::abs(detail - parts) > 0.01) {
        message(QStringLiteral("配件明细合计 ¥%1 与配件总费用 ¥%2 不一致，请先按明细汇总")
                    .arg(twoDecimals(detail), twoDecimals(parts)));
        co_return;
    }
    const double total = parts + labor;
    // Two empty cost fields both read as 0 and end here.
    if (!(total > 0)) {
        message(QStringLiteral("请填写费用"));
        co_return;
    }
    RepairQuote quote;
    quote.quoteAmount = total;
    quote.partsCost = parts;
    quote.laborCost = labor;
    quote.partsList = list;
    quote.quoteDetail = m_detail->toPlainText().trimmed();
    quote.estimatedDays = *days;
    quote.damagePhotos = m_photos;
    // Set before the wait below, so a second attempt stops at the guard at the top.
    m_submitting = true;
    refresh();
    co_await send(std::move(quote));
}

// Sends the quote and then updates the page if it still exists. The quote is taken by value so
// that it lives in the coroutine during the request.
QCoro::Task<void> SubmitQuotePage::send(RepairQuote quote)
{
    QPointer<SubmitQuotePage> self(this);
    // Store and order id are copied out of the page because they are needed after the wait, when
    // the page may be gone. This relies on the store outliving the request.
    Store* store = m_store;
    const qint64 id = m_orderId;
    QString failure;
    bool failed = false;
    try {
        co_await store->read(repairActionsProvider).submitQuote(id, quote);
    } catch (const std::exception& e) {
        failed = true;
        failure = errorText(e);
    }
    // What the quote changed is refreshed whether or not the page is still there.
    if (!failed) {
        store->invalidate(orderDetailProvider(id));
        store->invalidate(shopOrdersProvider);
        store->invalidate(pendingAcceptProvider);
        store->invalidate(adminDashboardProvider);
    }
    if (!self)
        co_return;
    // After a failure the page stays open with its input intact, and the code at the end enables
    // the button again for another try.
    if (failed) {
        message(failure);
    } else {
        SnackBarOptions options;
        options.durationMs = kSuccessMs;
        options.background = PaletteColor(ColorRole::Success);
        options.textColor = PaletteColor(Qt::white);
        showSnackBar(this, m_reQuote ? QStringLiteral("重新报价已提交，等待调度员审核")
                                     : QStringLiteral("报价已提交，等待调度员审核"),
                     options);
        if (m_ctx.router)
            m_ctx.router->pop();
    }
    // Leaving through the router may destroy the page, so it is tested once more before the
    // sending state is cleared.
    if (!self)
        co_return;
    m_submitting = false;
    refresh();
}

#include "moc_submit_quote_page.cpp"
