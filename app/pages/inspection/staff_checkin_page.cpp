#include "pages/inspection/staff_checkin_page.h"

#include "config/app_theme.h"
#include "config/color_constants.h"
#include "core/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/inspection/check_media_section.h"
#include "providers/inspection_provider.h"
#include "services/api_response.h"
#include "services/inspection_service.h"
#include "state/store.h"
#include "widgets/month_picker.h"
#include "widgets/picker_chip.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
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
#include <algorithm>

namespace {

// One history row; today's is tinted gold at 6 %.
class CheckinHistoryRow : public QWidget {
public:
    CheckinHistoryRow(bool today, QWidget* parent) : QWidget(parent), m_today(today)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(8);
    }
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_today) {
            QColor fill = AppColors::gold();
            fill.setAlphaF(0.06);
            p.fillRect(rect(), fill);
        }
        QColor line = AppColors::border();
        line.setAlphaF(0.4);
        p.setPen(line);
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }

private:
    bool m_today;
};

// A number as the field shows it: only from 1 on.
QString checkinFieldText(const std::optional<qint64>& value)
{
    return value && *value >= 1 ? QString::number(*value) : QString();
}

// A record's symbol tag: the symbol in its colour, also the empty one (an empty tag); a
// record without a symbol reads "-".
Pill* checkinSymbolTag(const std::optional<QString>& symbol, QWidget* parent)
{
    const QString shown = symbol ? *symbol : QStringLiteral("-");
    auto* tag = new Pill(shown, attendanceSymbolColor(shown), Pill::Kind::Tinted, parent);
    tag->setFillOpacity(0.1);
    tag->setBorderOpacity(0.3);
    tag->setFont(appFont(12, QFont::Bold));
    tag->setRadius(6);
    return tag;
}

} // namespace

StaffCheckinPage::StaffCheckinPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("staffCheckinPage"));
    m_historyMonth = monthText(Clock::now().date());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("考勤血压上报"), ctx.router, this));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("checkinScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 24);
    body->setSpacing(12);
    body->addWidget(buildForm(content));
    m_submit = new FilledActionButton(QStringLiteral("提交打卡"), ColorRole::Gold, 48, content);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setAccessibleName(QStringLiteral("提交打卡"));
    connect(m_submit, &QPushButton::clicked, this, [this] { spawn(this, submit()); });
    body->addWidget(m_submit);
    body->addSpacing(8);
    body->addWidget(buildHistorySection(content));
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    m_media->setTabRoot(this);
    orderTabByLayout(this);

    renderSymbol();
    renderSubmit();
    watchHistory();
    // Once, after the first frame.
    QTimer::singleShot(0, this, [this] { spawn(this, prefill()); });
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
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

QString StaffCheckinPage::vitalsText(const AttendanceRecord& r)
{
    const qint64 oxygen = r.bloodOxygen.value_or(0);
    const QString oxygenText = QString::number(oxygen) + QLatin1Char('%');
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
    col->addWidget(roleLabel(label, 13, "text2", box));
    auto* field = new QLineEdit(box);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMinimumHeight(40);
    col->addWidget(field);
    into->addWidget(box, 1);
    return field;
}

QWidget* StaffCheckinPage::buildForm(QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("checkinCard"));
    QVBoxLayout* col = card->body();
    col->setSpacing(8);
    col->addWidget(roleLabel(QStringLiteral("考勤符号"), 15, "text", card, QFont::DemiBold));
    m_symbolCombo = new QComboBox(card);
    m_symbolCombo->setObjectName(QStringLiteral("symbolCombo"));
    m_symbolCombo->setAccessibleName(QStringLiteral("考勤符号"));
    m_symbolCombo->setPlaceholderText(QStringLiteral("请选择"));
    m_symbolCombo->setMinimumHeight(40);
    connect(m_symbolCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_symbol = m_symbolCombo->itemData(index).toString();
        renderSymbol();
    });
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
    m_media = new CheckMediaSection(m_store.appContext(), card, 64);
    m_media->setObjectName(QStringLiteral("mediaSection"));
    col->addWidget(m_media);
    return card;
}

QWidget* StaffCheckinPage::buildHistorySection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("historySection"));
    auto* col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new IconView(QStringLiteral("history"), 20, ColorRole::Gold, section));
    header->addWidget(roleLabel(QStringLiteral("历史记录"), 15, "text", section, QFont::DemiBold));
    header->addStretch(1);
    m_monthChip = new PickerChip(QString(), m_historyMonth, section);
    m_monthChip->setObjectName(QStringLiteral("historyMonthChip"));
    m_monthChip->setAccessibleName(QStringLiteral("历史月份"));
    connect(m_monthChip, &QPushButton::clicked, this, [this] { spawn(this, pickHistoryMonth()); });
    header->addWidget(m_monthChip);
    col->addLayout(header);
    m_historyView = new AsyncView(nullptr, section);
    m_historyView->setObjectName(QStringLiteral("historyView"));
    m_historyView->setMinimumHeight(64);
    col->addWidget(m_historyView);
    return section;
}

void StaffCheckinPage::renderSymbol()
{
    const QSignalBlocker block(m_symbolCombo);
    m_symbolCombo->clear();
    QStringList symbols = attendanceSymbols();
    // A symbol from today's record that the table lacks is offered as the server holds it.
    if (!symbols.contains(m_symbol))
        symbols << m_symbol;
    for (const QString& symbol : symbols) {
        m_symbolCombo->addItem(symbol.isEmpty() ? QStringLiteral("请选择") : symbol, symbol);
        const int i = m_symbolCombo->count() - 1;
        m_symbolCombo->setItemData(i, attendanceSymbolColor(symbol).resolve(), Qt::ForegroundRole);
        m_symbolCombo->setItemData(i, appFont(14, QFont::DemiBold), Qt::FontRole);
    }
    m_symbolCombo->setCurrentIndex(m_symbolCombo->findData(m_symbol));
}

void StaffCheckinPage::renderSubmit()
{
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("提交打卡"));
    m_submit->setEnabled(!m_submitting);
}

void StaffCheckinPage::watchHistory()
{
    if (!m_watchedMonth.isEmpty() && m_watchedMonth != m_historyMonth)
        m_store.unwatch(myAttendanceHistoryProvider(m_watchedMonth), this);
    m_watchedMonth = m_historyMonth;
    m_store.watch(myAttendanceHistoryProvider(m_historyMonth), this, [this] { renderHistory(); });
    renderHistory();
}

void StaffCheckinPage::renderHistory()
{
    m_monthChip->setChipText(m_historyMonth);
    const auto& q = m_store.read(myAttendanceHistoryProvider(m_historyMonth));
    if (q.isLoading()) {
        m_historyView->showLoading();
        return;
    }
    if (q.hasError()) {
        m_historyView->showError(AsyncView::prefixed(QStringLiteral("加载失败: "), q.errorMessage()), false);
        return;
    }
    m_historyView->setContent(buildHistoryTable(q.value()));
    m_historyView->showData();
}

QWidget* StaffCheckinPage::buildHistoryTable(QList<AttendanceRecord> records)
{
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("historyTable"));
    auto* col = new QVBoxLayout(table);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (records.isEmpty()) {
        auto* empty = roleLabel(QStringLiteral("暂无记录"), 14, "text2", table);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(48);
        col->addWidget(empty);
        return table;
    }
    std::stable_sort(records.begin(), records.end(), [](const AttendanceRecord& a, const AttendanceRecord& b) {
        return a.attendanceDate > b.attendanceDate;
    });
    auto* header = new CheckinHistoryRow(false, table);
    header->setObjectName(QStringLiteral("historyHeader"));
    for (const QString& head : {QStringLiteral("日期"), QStringLiteral("考勤"), QStringLiteral("血压/血氧"), QStringLiteral("照片")})
        header->row()->addWidget(roleLabel(head, 13, "text2", header, QFont::DemiBold), 1);
    col->addWidget(header);

    const QString today = Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    for (int i = 0; i < records.size(); ++i) {
        const AttendanceRecord& r = records[i];
        const bool isToday = r.attendanceDate == today;
        auto* row = new CheckinHistoryRow(isToday, table);
        row->setObjectName(QStringLiteral("historyRow_%1").arg(i));
        row->setProperty("today", isToday);

        auto* dateCell = new QWidget(row);
        auto* dateLine = new QHBoxLayout(dateCell);
        dateLine->setContentsMargins(0, 0, 0, 0);
        dateLine->setSpacing(4);
        const QString dateText = r.attendanceDate.size() > 9 ? r.attendanceDate.mid(5) : r.attendanceDate;
        auto* date = roleLabel(dateText, 13, isToday ? "gold" : "text", dateCell,
                               isToday ? QFont::DemiBold : QFont::Normal);
        date->setObjectName(QStringLiteral("date"));
        dateLine->addWidget(date);
        if (isToday) {
            auto* badge = new Pill(QStringLiteral("今天"), ColorRole::Gold, Pill::Kind::Tinted, dateCell);
            badge->setObjectName(QStringLiteral("todayBadge"));
            badge->setFontPixelSize(10);
            dateLine->addWidget(badge);
        }
        dateLine->addStretch(1);
        row->row()->addWidget(dateCell, 1);

        auto* symbolCell = new QWidget(row);
        auto* symbolLine = new QHBoxLayout(symbolCell);
        symbolLine->setContentsMargins(0, 0, 0, 0);
        auto* tag = checkinSymbolTag(r.attendanceSymbol, symbolCell);
        tag->setObjectName(QStringLiteral("symbol"));
        symbolLine->addWidget(tag);
        symbolLine->addStretch(1);
        row->row()->addWidget(symbolCell, 1);

        const QString vitals = vitalsText(r);
        auto* vitalsLabel = roleLabel(vitals, 13, vitals == u"-" ? "text2" : "text", row);
        vitalsLabel->setObjectName(QStringLiteral("vitals"));
        row->row()->addWidget(vitalsLabel, 1);
        const QString photoText = r.photos.isEmpty() ? QStringLiteral("-") : QStringLiteral("%1张").arg(r.photos.size());
        auto* photos = roleLabel(photoText, 13, r.photos.isEmpty() ? "text2" : "text", row);
        photos->setObjectName(QStringLiteral("photos"));
        row->row()->addWidget(photos, 1);
        row->setAccessibleName(QStringList{date->text(), tag->text(), vitals, photoText}.join(QLatin1Char(' ')));
        col->addWidget(row);
    }
    return table;
}

QCoro::Task<void> StaffCheckinPage::prefill()
{
    QPointer<StaffCheckinPage> self(this);
    InspectionService service(m_store.appContext().http());
    std::optional<AttendanceRecord> record;
    try {
        record = co_await service.getTodayAttendance();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("[StaffCheckin] 今日考勤预填失败: %1").arg(errorText(std::current_exception()));
        if (self)
            self->message(QStringLiteral("今日考勤预填失败，请手动填写"));
        co_return;
    }
    if (!self || !record)
        co_return;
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
    if (m_submitting)
        co_return;
    QPointer<StaffCheckinPage> self(this);
    m_submitting = true;
    renderSubmit();
    AttendanceDetails details;
    details.bloodPressureHigh = wholeNumber(m_high->text());
    details.bloodPressureLow = wholeNumber(m_low->text());
    details.bloodOxygen = wholeNumber(m_oxygen->text());
    details.photos = m_media->photos();
    details.videos = m_media->videos();
    InspectionService service(m_store.appContext().http());
    std::optional<AttendanceSubmitResult> result;
    QString failure;
    try {
        result = co_await service.submitAttendance(m_symbol, details);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_submitting = false;
    if (result) {
        showSnackBar(this, result->queued ? ApiResponse::queuedText() : QStringLiteral("打卡成功"),
                     SnackBarOptions{.durationMs = 4000, .background = PaletteColor(ColorRole::Success)});
        m_store.invalidate(myAttendanceHistoryProvider(m_historyMonth));
        if (m_ctx.router)
            m_ctx.router->pop();
        co_return;
    }
    message(failure);
    renderSubmit();
}

QCoro::Task<void> StaffCheckinPage::pickHistoryMonth()
{
    QPointer<StaffCheckinPage> self(this);
    const std::optional<QString> picked = co_await showMonthPicker(this, monthStartOf(m_historyMonth));
    if (!self || !picked)
        co_return;
    m_historyMonth = *picked;
    // A month that failed to load is asked for again.
    if (m_store.read(myAttendanceHistoryProvider(m_historyMonth)).hasError())
        m_store.invalidate(myAttendanceHistoryProvider(m_historyMonth));
    watchHistory();
}

void StaffCheckinPage::message(const QString& text)
{
    showSnackBar(this, text, SnackBarOptions{.durationMs = 4000});
}

#include "moc_staff_checkin_page.cpp"
