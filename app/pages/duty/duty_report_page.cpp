/*
 * Lets the user report in after work: a status, for overtime also an expected end, and the
 * position taken at the moment of submitting. The controls change the page's fields and renderForm
 * copies those fields back to the widgets, so a new field needs its display there. Submitting runs
 * as one coroutine: it takes the position, asks overtime workers for a description of the place,
 * then sends the report. A missing position does not stop it. After each wait the page may be
 * gone, so it is checked before any member is used again.
 */
#include "pages/duty/duty_report_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/duty/duty_page_parts.h"
#include "platform/platform.h"
#include "providers/duty_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>


namespace {

// The tappable box of the overtime's end: a clock and the prompt (secondary colour) or the
// chosen time (text colour), on the page's input fill.
class DutyEndTimeBox : public QPushButton {
public:
    explicit DutyEndTimeBox(QWidget* parent) : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(48);
    }

    // Keeps text, accessible name and colour in step: with 18:30 chosen the box reads the label
    // plus "18:30" in the text colour, and with none it shows the prompt in the secondary colour.
    // The explicit update covers the colour, which paintEvent takes from m_chosen.
    void showChoice(const std::optional<QTime>& chosen)
    {
        m_chosen = chosen.has_value();
        setText(chosen ? QStringLiteral("预计加班结束时间：") + chosen->toString(QStringLiteral("HH:mm"))
                       : QStringLiteral("预计加班结束时间（点击选择）"));
        setAccessibleName(text());
        update();
    }

    QSize sizeHint() const override { return {240, 48}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the rectangle is drawn in by half the pen's width. The
        // 2 px focus frame thus lies inside the widget, 1 px in on each side, and is not clipped.
        const qreal edge = hasFocus() ? 2 : 1;
        p.setPen(QPen(hasFocus() ? AppColors::gold() : AppColors::border(), edge));
        p.setBrush(AppColors::surface2());
        p.drawRoundedRect(QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), 10, 10);
        AppIcons::paint(p, QRectF(14, (height() - 20) / 2.0, 20, 20), QStringLiteral("access_time"),
                        AppColors::gold());
        p.setFont(appFont(14));
        p.setPen(m_chosen ? AppColors::text() : AppColors::text2());
        // The base class's painting is not called, so the button's text has to be drawn here. It
        // starts at 44: 14 of margin, 20 of icon and a gap of 10.
        p.drawText(QRectF(44, 0, width() - 56, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool m_chosen = false;
};

} // namespace

DutyReportPage::DutyReportPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("dutyReportPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("下班报备"), m_ctx.router, this));

    const ScrollColumn content = pageScrollColumn(QStringLiteral("dutyReportScroll"), 12);
    content.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* body = content.column->parentWidget();
    auto* card = new Card(body);
    card->setObjectName(QStringLiteral("dutyReportCard"));
    QVBoxLayout* form = card->body();
    form->setSpacing(14);

    // 1. The header: a night icon, the title and "全览".
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconView(QStringLiteral("nightlight_round"), 22, ColorRole::Gold, card));
    head->addWidget(roleLabel(QStringLiteral("下班报备"), 16, "text", card, QFont::DemiBold), 1);
    m_board = new DutyAccentButton(QStringLiteral("list"), QStringLiteral("全览"), QStringLiteral("text"), card);
    m_board->setObjectName(QStringLiteral("dutyBoardButton"));
    connect(m_board, &QPushButton::clicked, this, [this] { m_ctx.router->push(QStringLiteral("/duty/board")); });
    head->addWidget(m_board);
    form->addLayout(head);

    // 2. The status.
    m_statusBox = new QComboBox(card);
    m_statusBox->setObjectName(QStringLiteral("dutyStatusBox"));
    // The code travels as item data. Both directions, a user's choice and renderForm's lookup, go
    // by it and not by the label or the position in the list.
    for (const DutyStatus& s : dutyStatuses())
        m_statusBox->addItem(s.label, s.code);
    m_statusBox->setMinimumHeight(44);
    addUnseenLabel(m_statusBox, QStringLiteral("报备状态"));
    m_statusBox->setAccessibleName(QStringLiteral("报备状态"));
    // QComboBox emits activated only for a choice by the user. With currentIndexChanged, the
    // setCurrentIndex in renderForm would call setStatus again.
    connect(m_statusBox, &QComboBox::activated, this,
            [this](int index) { setStatus(m_statusBox->itemData(index).toString()); });
    form->addWidget(m_statusBox);

    // 3. The overtime's end.
    auto* endBox = new DutyEndTimeBox(card);
    endBox->setObjectName(QStringLiteral("dutyEndTimeBox"));
    m_endTime = endBox;
    connect(m_endTime, &QPushButton::clicked, this, [this] { spawn(this, pickEndTime()); });
    form->addWidget(m_endTime);

    // 4. Submit.
    m_submit = new FilledActionButton(QStringLiteral("提交报备"), ColorRole::Gold, 48, card);
    m_submit->setObjectName(QStringLiteral("dutySubmitButton"));
    m_submit->setTextColor(ColorRole::Bg);
    m_submit->setLeadingIcon(QStringLiteral("my_location"));
    m_submit->setSpinningText(QStringLiteral("正在获取定位…"));
    connect(m_submit, &QPushButton::clicked, this, [this] { spawn(this, submit()); });
    form->addWidget(m_submit);

    // 5. The hint.
    m_hint = roleLabel(QString(), 12, "text2", card);
    m_hint->setObjectName(QStringLiteral("dutyReportHint"));
    m_hint->setWordWrap(true);
    form->addWidget(m_hint);

    content.column->addWidget(card);
    content.column->addStretch(1);

    m_view = new AsyncView(content.scroll, this);
    m_view->setObjectName(QStringLiteral("dutyReportBody"));
    column->addWidget(m_view, 1);

    // The form does not use today's duty: it only waits for its first answer.
    const auto& today = m_store.watch(dutyTodayProvider, this,
                                      [this] { renderDutyToday(m_view, m_store.read(dutyTodayProvider)); });
    // Draws the state that is there already; the callback above reads the store afresh for later
    // changes.
    renderDutyToday(m_view, today);
    renderForm();
}

// Proposes the next full hour: 14:20 gives 15:00. The cap at 23 matters because QTime(24, 0) is
// invalid, so 23:10 gives 23:00.
QTime DutyReportPage::pickerStart(const QDateTime& now)
{
    return QTime(std::min(now.time().hour() + 1, 23), 0);
}

// Gives the chosen time its date. The comparison is with the start of the current hour, not the
// minute: at 18:20 a choice of 18:00 still means today, while 17:59 means tomorrow. At 22:40 a
// choice of 01:30 likewise falls on the next day. The proposal of pickerStart therefore always
// counts as today, even 23:00 at 23:10.
QString DutyReportPage::expectedEndText(const QDateTime& now, QTime chosen)
{
    QDate day = now.date();
    if (chosen < QTime(now.time().hour(), 0))
        day = day.addDays(1);
    return TimeFmt::date(QDateTime(day, chosen)) + QLatin1Char(' ') + chosen.toString(QStringLiteral("HH:mm"));
}

void DutyReportPage::setStatus(const QString& code)
{
    m_status = code;
    renderForm();
}

void DutyReportPage::renderForm()
{
    const bool overtime = m_status == u"overtime";
    // An unknown code gives -1, which leaves the box with nothing selected.
    const int index = m_statusBox->findData(m_status);
    if (m_statusBox->currentIndex() != index)
        m_statusBox->setCurrentIndex(index);
    // The cast holds because the constructor puts nothing but a DutyEndTimeBox into m_endTime. The
    // choice is kept while the box is hidden, so going back to overtime shows it again.
    static_cast<DutyEndTimeBox*>(m_endTime)->showChoice(m_chosenEnd);
    m_endTime->setVisible(overtime);
    m_submit->setSpinning(m_busy);
    m_submit->setEnabled(!m_busy);
    m_submit->setAccessibleName(m_busy ? QStringLiteral("正在获取定位…") : QStringLiteral("提交报备"));
    m_hint->setText(overtime ? QStringLiteral("点击提交后将自动获取定位（经纬度），可补充位置描述")
                             : QStringLiteral("点击提交后将自动获取定位（经纬度）"));
}

QCoro::Task<void> DutyReportPage::pickEndTime()
{
    QPointer<DutyReportPage> self(this);
    const std::optional<QTime> picked = co_await showTimePicker(this, pickerStart(Clock::now()));
    // A picker closed without a choice leaves the earlier time in place.
    if (!self || !picked)
        co_return;
    m_chosenEnd = *picked;
    renderForm();
}

// Every failure, thrown or not, ends as a log line and nullopt, so the caller has one case to
// handle and needs no try block. Touching no widget or member, it does not depend on the page
// still being there when a wait ends.
QCoro::Task<std::optional<Geolocation::Position>> DutyReportPage::takeFix(Geolocation* geolocation, int timeoutMs)
{
    QString failure;
    try {
        if (!geolocation)
            throw AppError(QStringLiteral("定位服务不可用"));
        Geolocation::Permission permission = co_await geolocation->checkPermission();
        // Refused for good: asking again would show nothing.
        if (permission == Geolocation::Permission::Denied)
            permission = co_await geolocation->requestPermission();
        if (permission != Geolocation::Permission::WhileInUse && permission != Geolocation::Permission::Always)
            throw AppError(QStringLiteral("定位权限被拒绝"));
        const std::optional<Geolocation::Position> position =
            co_await geolocation->currentPosition(timeoutMs, Geolocation::Accuracy::Best, 0);
        if (position)
            co_return position;
        // Reached when the service answered without a position. Dividing by 1000.0 keeps
        // fractions: 1500 ms reads as 1.5 and 10000 as 10.
        failure = QStringLiteral("未能在%1秒内获取位置").arg(timeoutMs / 1000.0);
    } catch (const std::exception& e) {
        failure = errorText(e);
    } catch (...) {
        failure = QStringLiteral("未知错误");
    }
    qDebug().noquote() << QStringLiteral("[DutyReport] 定位失败: ") + failure;
    co_return std::nullopt;
}

// Returns the trimmed text after "确定" and an empty string when the dialog ends without an answer,
// so the caller cannot tell a skip from an empty field. `unsent` fills the field in advance.
QCoro::Task<QString> DutyReportPage::askLocationDescription(QString unsent)
{
    auto* dialog = new ModalDialog(QStringLiteral("位置描述"));
    dialog->setObjectName(QStringLiteral("dutyLocationDialog"));
    auto* field = new QLineEdit(unsent, dialog);
    field->setObjectName(QStringLiteral("dutyLocationField"));
    field->setPlaceholderText(QStringLiteral("如：K28路段 / 3号排土场 / 生活区宿舍"));
    field->setAccessibleName(QStringLiteral("位置描述"));
    dialog->body()->addWidget(field);
    dialog->addButton(QStringLiteral("跳过"), [dialog] { dialog->dismiss(); });
    QPointer<QLineEdit> typed(field);
    dialog->addButton(
        QStringLiteral("确定"), [dialog, typed] { dialog->finish(typed ? typed->text().trimmed() : QString()); },
        DialogButton::Filled);
    const std::optional<QVariant> answer = co_await showOverlay(this, dialog);
    co_return answer ? answer->toString() : QString();
}

QCoro::Task<void> DutyReportPage::submit()
{
    // No wait lies between this test and setting m_busy, so a second click cannot start a parallel
    // submission.
    if (m_busy)
        co_return;
    const bool overtime = m_status == u"overtime";
    if (overtime && !m_chosenEnd) {
        showSnackBar(this, QStringLiteral("请先选择预计加班结束时间"),
                     SnackBarOptions{.background = PaletteColor(ColorRole::Warning), .textColor = PaletteColor(Qt::white)});
        co_return;
    }
    // Taken before the first wait, since afterwards `this` may point to a deleted page. The early
    // returns below leave m_busy set, because the page is then closed and has no form to release.
    QPointer<DutyReportPage> self(this);
    QPointer<Router> router(m_ctx.router);
    m_busy = true;
    renderForm();

    // The clock and the choices are read once, before the waits. A report begun at 23:59 keeps
    // that day's date even if the position arrives after midnight, and a status changed in the
    // meantime does not mix into it. The expected end is worked out from the same moment.
    const QDateTime now = Clock::now();
    const QString dutyDate = TimeFmt::date(now);
    const QString status = m_status;
    const std::optional<QTime> end = m_chosenEnd;
    Platform* platform = m_store.appContext().platform();
    const std::optional<Geolocation::Position> fix =
        co_await takeFix(platform ? platform->geolocation : nullptr, m_fixTimeoutMs);
    if (!dutyPageOpen(self, router))
        co_return;
    QString description;
    if (overtime) {
        description = co_await askLocationDescription(m_unsentDescription);
        if (!dutyPageOpen(self, router))
            co_return;
    }

    DutyReportDraft report;
    report.dutyDate = dutyDate;
    report.status = status;
    // Without a position the coordinates keep the draft's defaults and the report still goes out.
    if (fix) {
        report.latitude = fix->latitude;
        report.longitude = fix->longitude;
    }
    report.locationDesc = description;
    // `end` has a value here: overtime without a chosen time returned at the top, and both were
    // copied before the waits.
    if (overtime)
        report.expectedEndTime = expectedEndText(now, *end);

    // Held in a local, the actions object lives in the coroutine's frame until the request has
    // finished.
    DutyActions actions = m_store.read(dutyActionsProvider);
    QString failure;
    bool sent = false;
    try {
        QCoro::Task<void> request = actions.submitReport(report);
        co_await std::move(request);
        sent = true;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // The request has been answered by now; a closed page just gets no message about it.
    if (!dutyPageOpen(self, router))
        co_return;
    m_busy = false;
    // A retry offers what was typed for the report that did not go out.
    m_unsentDescription = sent ? QString() : description;
    renderForm();
    if (sent)
        showSnackBar(this, QStringLiteral("报备成功"),
                     SnackBarOptions{.background = PaletteColor(ColorRole::Success), .textColor = PaletteColor(Qt::white)});
    else
        showDangerSnackBar(this, failure);
}

#include "moc_duty_report_page.cpp"
