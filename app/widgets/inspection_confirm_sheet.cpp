/*
 * Lets the user check and correct a list of readings in a bottom sheet before they are accepted.
 * The constructor builds one row per field, and m_rows runs parallel to m_fields by index. Numeric
 * inputs filter characters while typing, live warnings are refreshed on text changes, and
 * confirm() alone applies the rules of confirmFieldError(). When no field has an error, the sheet
 * finishes with the trimmed texts, which showInspectionConfirmSheet() unpacks for the caller
 * awaiting it.
 */
#include "widgets/inspection_confirm_sheet.h"
#include "widgets/ui/overlay_host.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/fit_scroll_area.h"

#include <QAccessible>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QValidator>

// `validator` is not a parameter and starts empty; a caller that needs one assigns it afterwards,
// and confirmFieldError() tests it before calling.
InspectionConfirmField::InspectionConfirmField(QString label, QString initial, bool numeric, bool integer,
                                               bool positive, bool required,
                                               std::optional<QString> requiredMessage,
                                               std::optional<QString> hint, LiveWarning liveWarning)
    : label(std::move(label)), initial(std::move(initial)), numeric(numeric), integer(integer),
      positive(positive), required(required), requiredMessage(std::move(requiredMessage)),
      hint(std::move(hint)), liveWarning(std::move(liveWarning))
{
}

namespace {

// Filters only the characters an edit adds (typing, pasting, dropping), so an initial text that
// would not pass ("80.5" in a whole-number field, blanks around a reading) stays as given, and
// a number that is not yet complete ("1.", "1.2.3") can still be typed: confirming judges the
// value. The line edit applies the filtered text the validator hands back.
class TypedCharacterFilter : public QValidator {
public:
    // The edit is the parent and deletes the filter with itself. Its text must be set before the
    // filter is built, since the first comparison uses it.
    TypedCharacterFilter(bool digitsOnly, QLineEdit* edit) : QValidator(edit), m_digitsOnly(digitsOnly)
    {
        m_current = edit->text();
        // Keeps the base for the next comparison current, also when the text is set from code
        // rather than typed.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_current = text; });
    }

    // Finds the changed stretch by stripping the start and end that `input` shares with the
    // previous text. With "80.5" before and "80x.5" now, cursor at 3, the prefix is 2, the suffix
    // is 2 and the middle is "x"; it is dropped, leaving "80.5" with the cursor at 2. A deletion
    // leaves an empty middle and passes unchanged.
    State validate(QString& input, int& pos) const override
    {
        const qsizetype limit = std::min(input.size(), m_current.size());
        qsizetype prefix = 0;
        while (prefix < limit && input[prefix] == m_current[prefix])
            ++prefix;
        qsizetype suffix = 0;
        // Capped at `limit - prefix` so the two parts cannot overlap. Going from "11" to "111" the
        // prefix is 2 and the suffix must stay 0; uncapped it would also reach 2, and the middle
        // would have length -1.
        while (suffix < limit - prefix && input[input.size() - 1 - suffix] == m_current[m_current.size() - 1 - suffix])
            ++suffix;
        QString kept;
        int removedBeforeCursor = 0;
        for (qsizetype i = prefix; i < input.size() - suffix; ++i) {
            if (allowed(input[i]))
                kept += input[i];
            else if (i < pos)
                ++removedBeforeCursor;
        }
        if (kept.size() != input.size() - suffix - prefix) {
            input = input.left(prefix) + kept + input.right(suffix);
            pos -= removedBeforeCursor;
        }
        // Acceptable whatever the text, so the line edit does not refuse an edit that is
        // incomplete or breaks a rule.
        return Acceptable;
    }

private:
    // Signs and exponents cannot be typed, though isRealNumber() accepts them when they come with
    // the initial text.
    bool allowed(QChar c) const { return (c >= u'0' && c <= u'9') || (!m_digitsOnly && c == u'.'); }

    bool m_digitsOnly;
    QString m_current;
};

bool isRealNumber(const QString& text)
{
    // Takes "1.", ".5" and "1e3", but not "." or "1.2.3".
    static const QRegularExpression real(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return real.match(text).hasMatch();
}

// A whole number that fits 64 bits.
bool isWholeNumber(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    bool ok = false;
    // The conversion checks the range and the pattern checks the form: "9223372036854775808"
    // matches the pattern but is one too large to convert.
    text.toLongLong(&ok);
    return ok && whole.match(text).hasMatch();
}

// The first rule a trimmed value breaks, in the order the driver reads them.
std::optional<QString> confirmFieldError(const InspectionConfirmField& field, const QString& value)
{
    if (field.required && value.isEmpty())
        return field.requiredMessage.value_or(field.label + QStringLiteral("不能为空"));
    // Text fields and empty optional fields skip the number rules, yet a custom validator still
    // sees them, so it must cope with an empty string.
    if (!field.numeric || value.isEmpty())
        return field.validator ? field.validator(value) : std::nullopt;
    if (!isRealNumber(value))
        return QStringLiteral("请输入数字");
    // "80.5" passes the number check above and stops here.
    if (field.integer && !isWholeNumber(value))
        return field.label + QStringLiteral("必须为整数");
    if (field.positive && !(value.toDouble() > 0))
        return field.label + QStringLiteral("必须大于0");
    return field.validator ? field.validator(value) : std::nullopt;
}

// "高压 *" reads as "高压".
QString confirmFieldName(const QString& label)
{
    QString name = label.trimmed();
    // Trimming after each star also handles "高压 * *"; a label made only of stars ends up empty,
    // which ends the loop.
    while (name.endsWith(u'*'))
        name = name.chopped(1).trimmed();
    return name;
}

QLabel* confirmSheetLabel(const QString& text, int px, int weight, ColorRole role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px, weight));
    l->setProperty("fg", AppPalette::roleName(role));
    l->setWordWrap(true);
    return l;
}

} // namespace

InspectionConfirmSheet::InspectionConfirmSheet(QList<InspectionConfirmField> fields, QString subtitle,
                                               QString title, QWidget* parent)
    : BottomSheet(QString(), parent), m_fields(std::move(fields))
{
    setObjectName(QStringLiteral("inspectionConfirmSheet"));
    setTitle(title);

    auto* scroll = new FitScrollArea(panel());
    QWidget* content = scroll->widget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    QLabel* titleLabel = confirmSheetLabel(title, 18, QFont::DemiBold, ColorRole::Text, content);
    titleLabel->setObjectName(QStringLiteral("confirmTitle"));
    header->addWidget(titleLabel, 1);
    auto* close = new QToolButton(content);
    close->setObjectName(QStringLiteral("confirmClose"));
    close->setAccessibleName(QStringLiteral("关闭"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    auto* closeIcon = new IconView(QStringLiteral("close"), 22, ColorRole::Text2, close);
    // The icon covers the middle of the button; without this it would be the target of clicks
    // meant for the button.
    closeIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    closeIcon->setGeometry(7, 7, 22, 22);
    connect(close, &QToolButton::clicked, this, &OverlayEntry::dismiss);
    m_close = close;
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    QLabel* subtitleLabel = confirmSheetLabel(subtitle, 13, QFont::Normal, ColorRole::Text2, content);
    subtitleLabel->setObjectName(QStringLiteral("confirmSubtitle"));
    column->addWidget(subtitleLabel);

    // Sized before the loop because buildRow() writes into m_rows[i] through a reference.
    m_rows.resize(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        column->addWidget(buildRow(i, content));

    m_confirm = new FilledActionButton(QStringLiteral("确认提交"), ColorRole::Gold, 44, content);
    m_confirm->setObjectName(QStringLiteral("confirmSubmit"));
    m_confirm->setTextColor(ColorRole::Bg);
    m_confirm->setFont(appFont(15, QFont::DemiBold));
    connect(m_confirm, &QPushButton::clicked, this, &InspectionConfirmSheet::confirm);
    setDefaultButton(m_confirm);
    column->addSpacing(4);
    column->addWidget(m_confirm);

    body()->addWidget(scroll);

    // Warnings follow the typing only where a field has one; otherwise typing redraws nothing.
    const bool hasLiveWarning =
        std::any_of(m_fields.cbegin(), m_fields.cend(), [](const InspectionConfirmField& f) { return bool(f.liveWarning); });
    if (hasLiveWarning) {
        // Connects the inputs of fields without a warning too, since refreshWarnings()
        // re-evaluates every warning function on any change.
        for (const Row& row : std::as_const(m_rows))
            connect(row.input, &QLineEdit::textChanged, this, &InspectionConfirmSheet::refreshWarnings);
        // Judges the initial texts once, so a warning can show before anything is typed.
        refreshWarnings();
    }
}

QWidget* InspectionConfirmSheet::buildRow(int i, QWidget* parent)
{
    const InspectionConfirmField& field = m_fields[i];
    Row& row = m_rows[i];
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    QLabel* label = confirmSheetLabel(field.label, 13, QFont::Normal, ColorRole::Text2, box);
    label->setObjectName(QStringLiteral("confirmLabel_%1").arg(i));
    col->addWidget(label);

    row.input = new QLineEdit(field.initial, box);
    row.input->setObjectName(QStringLiteral("confirmInput_%1").arg(i));
    row.input->setAccessibleName(confirmFieldName(field.label));
    row.input->setFont(appFont(15));
    row.input->setProperty("bg", QStringLiteral("surface"));
    if (field.hint)
        row.input->setPlaceholderText(*field.hint);
    if (field.numeric) {
        // The hint only suggests a keyboard to the input method; the filter below is what
        // restricts the characters.
        row.input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        row.input->setValidator(new TypedCharacterFilter(field.integer, row.input));
    }
    label->setBuddy(row.input);
    col->addWidget(row.input);

    row.error = confirmSheetLabel(QString(), 12, QFont::Normal, ColorRole::Danger, box);
    row.error->setObjectName(QStringLiteral("confirmError_%1").arg(i));
    row.error->hide();
    col->addWidget(row.error);

    // Without a warning function both warning pointers stay null, which refreshWarnings() uses to
    // skip the row.
    if (field.liveWarning) {
        row.warningRow = new QWidget(box);
        auto* line = new QHBoxLayout(row.warningRow);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(new IconView(QStringLiteral("warning_amber"), 14, ColorRole::Warning, row.warningRow), 0,
                        Qt::AlignTop);
        row.warning = confirmSheetLabel(QString(), 12, QFont::Normal, ColorRole::Warning, row.warningRow);
        row.warning->setObjectName(QStringLiteral("confirmWarning_%1").arg(i));
        line->addWidget(row.warning, 1);
        row.warningRow->hide();
        col->addWidget(row.warningRow);
    }
    return box;
}

// Null for an index out of range, as in the two getters below.
QLineEdit* InspectionConfirmSheet::input(int i) const
{
    return i >= 0 && i < m_rows.size() ? m_rows[i].input : nullptr;
}

QLabel* InspectionConfirmSheet::errorLine(int i) const
{
    return i >= 0 && i < m_rows.size() ? m_rows[i].error : nullptr;
}

QLabel* InspectionConfirmSheet::warningLine(int i) const
{
    return i >= 0 && i < m_rows.size() ? m_rows[i].warning : nullptr;
}

void InspectionConfirmSheet::confirm()
{
    QStringList values;
    bool valid = true;
    // Goes through the whole list without stopping at the first error, so one confirm marks every
    // wrong field and clears the marks of corrected ones.
    for (int i = 0; i < m_fields.size(); ++i) {
        // Rules and result use the trimmed copy; the text in the input keeps its blanks.
        const QString value = m_rows[i].input->text().trimmed();
        const std::optional<QString> error = confirmFieldError(m_fields[i], value);
        showError(i, error);
        valid = valid && !error;
        values << value;
    }
    // The first answer counts: a second confirm while the sheet goes changes nothing.
    if (valid && !isClosed())
        finish(values);
}

void InspectionConfirmSheet::showError(int i, const std::optional<QString>& error)
{
    Row& row = m_rows[i];
    row.error->setText(error.value_or(QString()));
    row.error->setVisible(error.has_value());
    // Screen readers hear the error with the field.
    row.input->setAccessibleDescription(error.value_or(QString()));
    // A style sheet does not re-evaluate its property selectors when a dynamic property changes,
    // so the input is repolished, but only when the state flips. A property never set reads as
    // false, so a field that is valid from the start is left alone.
    if (row.input->property("error").toBool() != error.has_value()) {
        row.input->setProperty("error", error.has_value());
        row.input->style()->unpolish(row.input);
        row.input->style()->polish(row.input);
    }
    // Announced when an error is set, including the same error on a repeated confirm; clearing one
    // sends no event from here.
    if (error) {
        QAccessibleEvent changed(row.input, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void InspectionConfirmSheet::refreshWarnings()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const Row& row = m_rows[i];
        if (!row.warning)
            continue;
        const std::optional<QString> warning = m_fields[i].liveWarning(row.input->text());
        row.warning->setText(warning.value_or(QString()));
        // Hides the whole row, so the icon goes with the text.
        row.warningRow->setVisible(warning.has_value());
    }
}

// Parameters are taken by value, so the coroutine owns them whatever happens to the caller's
// copies.
QCoro::Task<std::optional<QStringList>> showInspectionConfirmSheet(QWidget* context,
                                                                  QList<InspectionConfirmField> fields,
                                                                  QString subtitle, QString title)
{
    auto* sheet = new InspectionConfirmSheet(std::move(fields), std::move(subtitle), std::move(title));
    const std::optional<QVariant> answer = co_await showOverlay(context, sheet);
    // No answer means the sheet went without confirm() finishing it; this differs from a confirmed
    // list whose texts are empty.
    if (!answer)
        co_return std::nullopt;
    co_return answer->toStringList();
}

#include "moc_inspection_confirm_sheet.cpp"
