/*
 * Builds the check-in form above the user's history, fills it from today's record and sends it.
 * The form's state sits in m_symbol, the three number fields and the media section; m_submitting
 * blocks a second send and drives the button. A press of the button and submit() both go through
 * FormSubmit, which runs send(). Prefilling starts from the event loop once the constructor is
 * done. Both prefill() and send() suspend while they wait for the service, so they check that the
 * page still exists before touching its members again.
 */
#include "pages/inspection/staff_checkin_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/inspection/attendance_parts.h"
#include "services/api_response.h"
#include "providers/inspection_provider.h"
#include "services/inspection_service.h"
#include "state/store.h"
#include "widgets/attendance_symbol_chip.h"
#include "widgets/media_section.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A number as the field shows it: only from 1 on.
QString checkinFieldText(const std::optional<qint64>& value)
{
    // A stored 0 or a missing value leaves the field empty, and wholeNumber() reads an empty field
    // as 0 again on submit.
    return value && *value >= 1 ? QString::number(*value) : QString();
}

} // namespace

// Needs a store in `ctx` that outlives the page, because m_store is a reference to it. The order
// of building matters too: buildForm() creates m_symbolCombo and m_media, and the calls at the end
// use them.
StaffCheckinPage::StaffCheckinPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("staffCheckinPage"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("考勤血压上报"), ctx.router, this));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("checkinScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 24);
    body->setSpacing(12);
    body->addWidget(buildForm(content));
    m_submit = new FilledActionButton(QStringLiteral("提交打卡"), ColorRole::Gold, 48, content);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setAccessibleName(QStringLiteral("提交打卡"));
    // FormSubmit gets send() as its action, so the checks and state changes in send() hold for
    // every submit that runs through it.
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    body->addWidget(m_submit);
    body->addSpacing(8);
    body->addWidget(buildHistorySection(content));
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    m_media->setTabRoot(this);
    orderTabByLayout(this);

    // The first rendering shows the empty symbol and the idle button; prefill() renders the symbol
    // again if there is a record.
    renderSymbol();
    renderSubmit();
    // Once, after the first frame.
    QTimer::singleShot(0, this, [this] { spawn(this, prefill()); });
}

const QString& StaffCheckinPage::historyMonth() const
{
    return m_history->month();
}

const QStringList& StaffCheckinPage::photos() const
{
    return m_media->photos();
}

const QStringList& StaffCheckinPage::videos() const
{
    return m_media->videos();
}

qint64 StaffCheckinPage::wholeNumber(const QString& text)
{
    // Surrounding blanks are dropped, so " 98 " gives 98. Base 10 is fixed, so "0x10" does not
    // parse and gives 0, as does a number too large for 64 bits.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

QString StaffCheckinPage::vitalsText(const AttendanceRecord& r)
{
    const qint64 oxygen = r.bloodOxygen.value_or(0);
    const QString oxygenText = QString::number(oxygen) + QLatin1Char('%');
    // The high value decides whether blood pressure shows at all. High 120 without a low value and
    // oxygen 98 gives "120/- 98%"; a low value of 80 alone gives "-".
    if (r.bloodPressureHigh.value_or(0) > 0) {
        // A high value without a low one still shows where the low one goes.
        QString text = QString::number(*r.bloodPressureHigh) + QLatin1Char('/')
                     + (r.bloodPressureLow ? QString::number(*r.bloodPressureLow) : QStringLiteral("-"));
        if (oxygen >= 1)
            text += QLatin1Char(' ') + oxygenText;
        return text;
    }
    return oxygen >= 1 ? oxygenText : QStringLiteral("-");
}

void StaffCheckinPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

QLineEdit* StaffCheckinPage::addNumberField(QHBoxLayout* into, const QString& label, const QString& hint,
                                            QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    QLabel* caption = roleLabel(label, 13, "text2", box);
    col->addWidget(caption);
    auto* field = new QLineEdit(box);
    caption->setBuddy(field);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    // This only suggests a keyboard and does not stop other text from being entered; wholeNumber()
    // deals with that when the form is sent.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMinimumHeight(40);
    col->addWidget(field);
    // The same stretch for each field makes the fields share the row's width evenly.
    into->addWidget(box, 1);
    return field;
}

QWidget* StaffCheckinPage::buildForm(QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("checkinCard"));
    QVBoxLayout* col = card->body();
    col->setSpacing(8);
    QLabel* symbolLabel = roleLabel(QStringLiteral("考勤符号"), 15, "text", card, QFont::DemiBold);
    col->addWidget(symbolLabel);
    // A choice goes into m_symbol first and the combo is then filled from it. prefill() takes the
    // same way, so m_symbol stays the one value that send() reads.
    m_symbolCombo = makeAttendanceSymbolCombo(card, [this](const QString& symbol) {
        m_symbol = symbol;
        renderSymbol();
    });
    symbolLabel->setBuddy(m_symbolCombo);
    col->addWidget(m_symbolCombo);

    col->addSpacing(4);
    col->addWidget(roleLabel(QStringLiteral("血压/血氧填写"), 15, "text", card, QFont::DemiBold));
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(8);
    m_high = addNumberField(numbers, QStringLiteral("高压"), QStringLiteral("收缩压"), card);
    m_high->setObjectName(QStringLiteral("highField"));
    m_low = addNumberField(numbers, QStringLiteral("低压"), QStringLiteral("舒张压"), card);
    m_low->setObjectName(QStringLiteral("lowField"));
    m_oxygen = addNumberField(numbers, QStringLiteral("血氧"), QStringLiteral("血氧%"), card);
    m_oxygen->setObjectName(QStringLiteral("oxygenField"));
    col->addLayout(numbers);

    col->addSpacing(4);
    m_media = new MediaSection(m_store.appContext(), card, 64);
    m_media->setObjectName(QStringLiteral("mediaSection"));
    col->addWidget(m_media);
    return card;
}

QWidget* StaffCheckinPage::buildHistorySection(QWidget* parent)
{
    const QList<AttendanceHistory::Column> columns{
        {QStringLiteral("考勤")}, {QStringLiteral("血压/血氧")}, {QStringLiteral("照片")}};
    // Builds the cells of one history row, in the order of the columns above. Each cell pairs its
    // widget with the text it shows.
    auto cells = [](const AttendanceRecord& r, QWidget* row) -> QList<AttendanceHistory::Cell> {
        auto* tag = new AttendanceSymbolChip(r.attendanceSymbol, row, true);
        tag->setObjectName(QStringLiteral("symbol"));
        const QString vitals = vitalsText(r);
        // The muted colour depends on the exact "-" that vitalsText() returns for a record without
        // vitals, so the two must change together.
        auto* vitalsLabel = roleLabel(vitals, 13, vitals == u"-" ? "text2" : "text", row);
        vitalsLabel->setObjectName(QStringLiteral("vitals"));
        const QString photoText = r.photos.isEmpty() ? QStringLiteral("-") : QStringLiteral("%1张").arg(r.photos.size());
        auto* photos = roleLabel(photoText, 13, r.photos.isEmpty() ? "text2" : "text", row);
        photos->setObjectName(QStringLiteral("photos"));
        return {{AttendanceHistory::leftAligned(tag, row), tag->text()}, {vitalsLabel, vitals}, {photos, photoText}};
    };
    m_history = new AttendanceHistory(m_store, 0, columns, QFont::DemiBold, cells, parent);
    return m_history;
}

void StaffCheckinPage::renderSymbol()
{
    fillAttendanceSymbols(m_symbolCombo, m_symbol);
}

// Text and enabled state both come from m_submitting, so a change of the flag shows only after
// this runs.
void StaffCheckinPage::renderSubmit()
{
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("提交打卡"));
    m_submit->setEnabled(!m_submitting);
}

QCoro::Task<void> StaffCheckinPage::prefill()
{
    QPointer<StaffCheckinPage> self(this);
    // Held by value, so the service object lives in the coroutine's frame for the whole await.
    InspectionService service = m_store.read(inspectionServiceProvider);
    std::optional<AttendanceRecord> record;
    try {
        record = co_await service.getTodayAttendance();
    } catch (...) {
        // A failed prefill is not fatal: it is logged, the user is told to fill in the form by
        // hand, and the form stays as it was. Only the message needs the page, hence the check.
        qDebug().noquote() << QStringLiteral("[StaffCheckin] 今日考勤预填失败: %1").arg(errorText(std::current_exception()));
        if (self)
            self->message(QStringLiteral("今日考勤预填失败，请手动填写"));
        co_return;
    }
    // Without a record for today the form keeps what it has.
    if (!self || !record)
        co_return;
    // The record's values replace the symbol and the three numbers, and a value the record lacks
    // clears its field. Photos and videos are merged instead.
    m_symbol = record->attendanceSymbol.value_or(QString());
    m_high->setText(checkinFieldText(record->bloodPressureHigh));
    m_low->setText(checkinFieldText(record->bloodPressureLow));
    m_oxygen->setText(checkinFieldText(record->bloodOxygen));
    // Appended to what was picked meanwhile, so the count may pass six.
    m_media->setMedia(m_media->photos() + record->photos, m_media->videos() + record->videos);
    renderSymbol();
}

QCoro::Task<void> StaffCheckinPage::submit()
{
    return m_formSubmit->submit();
}

QCoro::Task<void> StaffCheckinPage::send()
{
    // A second call while one is under way ends here, before it reads the form or sends anything.
    if (m_submitting)
        co_return;
    QPointer<StaffCheckinPage> self(this);
    m_submitting = true;
    renderSubmit();
    // The whole form is read before the first await, so edits made while the request runs do not
    // change what is sent. Media added by prefill() is part of it.
    AttendanceDetails details;
    details.bloodPressureHigh = wholeNumber(m_high->text());
    details.bloodPressureLow = wholeNumber(m_low->text());
    details.bloodOxygen = wholeNumber(m_oxygen->text());
    details.photos = m_media->photos();
    details.videos = m_media->videos();
    InspectionActions& actions = m_store.read(inspectionActionsProvider);
    std::optional<AttendanceSubmitResult> result;
    QString failure;
    try {
        result = co_await actions.submitCheckin(m_symbol, details);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Nothing below may run once the page is gone, since it all uses members.
    if (!self)
        co_return;
    m_submitting = false;
    // A report kept by the offline queue counts as success: only the text differs, and the page
    // closes either way.
    if (result) {
        showSnackBar(this, result->queued ? ApiResponse::queuedText() : QStringLiteral("打卡成功"),
                     SnackBarOptions{.durationMs = 4000, .background = PaletteColor(ColorRole::Success)});
        m_history->reload();
        if (m_ctx.router)
            m_ctx.router->pop();
        co_return;
    }
    // On failure the entries stay in the form and the button is enabled again, so the user can
    // retry.
    message(failure);
    renderSubmit();
}

QCoro::Task<void> StaffCheckinPage::pickHistoryMonth()
{
    return m_history->pickMonth();
}

void StaffCheckinPage::message(const QString& text)
{
    showSnackBar(this, text, SnackBarOptions{.durationMs = 4000});
}

#include "moc_staff_checkin_page.cpp"
