/*
 * Builds the confirmation dialog in its constructor and runs it as one awaited question. The
 * planned start arrives as plain text: earlyEndPlannedStart() tries it as a full date-time, then
 * as a bare date, and the constructor compares the result with the `now` it is given. Only a
 * readable start still ahead adds the warning box and fills m_minutesLeft. confirmEarlyEnd()
 * supplies the clock and turns the buttons' QVariant answers into a bool.
 */
#include "widgets/machinery_early_end_confirm.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/notice_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Only the character right after a ten-character date is changed: "2024-05-01 08:30" becomes
// "2024-05-01T08:30". Text the parser rejects comes back as an invalid QDateTime, which the caller
// has to test.
QDateTime isoLocalDateTime(const QString& text)
{
    QString iso = text;
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    return QDateTime::fromString(iso, Qt::ISODate);
}

} // namespace

std::optional<QDateTime> earlyEndPlannedStart(const QString& scheduledStart)
{
    const QString text = scheduledStart.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime whole = isoLocalDateTime(text);
    if (whole.isValid())
        return whole;
    // Too short to hold yyyy-MM-dd; "08:30" ends here.
    if (text.size() < 10)
        return std::nullopt;
    // Reached when the time part is unreadable: "2024-05-01 morning" still gives May 1.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay();
}

EarlyEndConfirmDialog::EarlyEndConfirmDialog(const QString& applicationNo, const QString& scheduledStart,
                                             const QString& vehicle, const QDateTime& now, QWidget* parent)
    : ModalDialog(QString(), parent)
{
    const QString title = QStringLiteral("确认提前结束用车");
    setTitle(title);
    setMaximumPanelWidth(460);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new IconView(QStringLiteral("warning"), 22, ColorRole::Warning, panel()));
    auto* titleLabel = new QLabel(title, panel());
    titleLabel->setObjectName(QStringLiteral("earlyEndTitle"));
    titleLabel->setFont(appFont(18, QFont::DemiBold));
    titleLabel->setProperty("fg", QStringLiteral("text"));
    titleRow->addWidget(titleLabel, 1);
    body()->addLayout(titleRow);

    addMessage(QStringLiteral("单号：") + applicationNo);
    if (!vehicle.isEmpty())
        addMessage(QStringLiteral("车辆：") + vehicle);
    addMessage(QStringLiteral("计划：") + scheduledStart + QStringLiteral(" 开始"));
    addMessage(QStringLiteral("结束后按「计划开始 → 现在」结算工时，费用 = 工时 × 单价。"));

    const std::optional<QDateTime> start = earlyEndPlannedStart(scheduledStart);
    // An unreadable start shows no warning, and neither does `now` equal to the start. At 07:58:30
    // for 08:00:00, 90000 ms / 60000 gives 1; in the last minute the box is still shown, with 0.
    if (start && now < *start) {
        m_minutesLeft = now.msecsTo(*start) / 60000;
        m_box = new NoticeBox(QStringLiteral("error"),
                              QStringLiteral("现在还没到计划开始时间（还差约 %1 分钟）。\n此时结束，工时按 0 计算、费用 ¥0。")
                                  .arg(*m_minutesLeft),
                              ColorRole::Danger, ColorRole::Danger, panel());
        m_box->setObjectName(QStringLiteral("earlyEndNotStarted"));
        body()->addWidget(m_box);
    }
    addMessage(QStringLiteral("结束后不可撤销，需要继续用车只能重新派单。"));

    m_cancel = addButton(QStringLiteral("取消"), QVariant(false), DialogButton::Text);
    m_confirm = addButton(QStringLiteral("确认结束"), QVariant(true), DialogButton::Filled);
    m_confirm->setProperty("fill", QStringLiteral("danger")); // white on the danger colour
}

QCoro::Task<bool> confirmEarlyEnd(QWidget* page, QString applicationNo, QString scheduledStart, QString vehicle)
{
    auto* dialog = new EarlyEndConfirmDialog(applicationNo, scheduledStart, vehicle, Clock::now());
    const std::optional<QVariant> answer = co_await showOverlay(page, dialog);
    // An empty answer has to be ruled out before it is dereferenced.
    co_return answer && answer->toBool();
}

#include "moc_machinery_early_end_confirm.cpp"
