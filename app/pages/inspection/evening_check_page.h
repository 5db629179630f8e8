#pragma once
// "晚检": the check that closes a vehicle's day — the end reading (work hours, or kilometres
// for the vehicles serviced by date), fuel, where and how the vehicle is parked, and with it
// the day's attendance symbol and overtime. When another driver did today's morning check and
// still owes the evening one, the driver has taken the vehicle over and also gives the reading
// at the takeover. The readings are confirmed in a sheet before sending; the form is kept as a
// draft of the signed-in user until a check goes through.
#include "app_export.h"
#include "pages/inspection/check_form_page.h"

#include <QCoro/QCoroTask>
#include <optional>

class AnswerChips;
class NoticeBox;
class QLabel;
class QLineEdit;
class YesNoRow;

class APP_EXPORT EveningCheckPage : public CheckFormPage {
    Q_OBJECT
public:
    explicit EveningCheckPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~EveningCheckPage() override;

    // "evening_check_<user id>", 0 when nobody is signed in.
    static QString draftKey(std::optional<qint64> userId);
    // A reading as the warnings name it: at least one decimal (1200 → "1200.0").
    static QString readingText(double value);

    std::optional<double> startHours() const { return m_startHours; }
    std::optional<double> startKm() const { return m_startKm; }
    bool needsHandover() const { return m_needsHandover; }
    std::optional<QString> handoverNotice() const { return m_handoverNotice; }
    QString symbol() const;

    // Under the end inputs and live in the confirm sheet; none when nothing is odd.
    std::optional<QString> hoursWarning() const;
    std::optional<QString> kmWarningFor(const QString& text) const;

    // What the controls start; each completes when its work is over.
    QCoro::Task<void> chooseVehicle(qint64 vehicleId);
    QCoro::Task<void> pickOvertime(bool start);

protected:
    QCoro::Task<void> send() override;

private:
    void buildSkeleton();
    QWidget* buildAttendanceCard(QWidget* parent);
    QLineEdit* addField(QLayout* into, const QString& label, const char* name, bool numeric, QWidget* parent);
    void renderReadings();
    void renderHandover();

    QCoro::Task<void> onVehicleChanged(qint64 vehicleId, int pick);
    QCoro::Task<void> loadTodayVehicle();
    void start();
    bool restoreDraft();
    DraftFields draftFields() const;



    std::optional<double> m_startHours;
    std::optional<double> m_startKm;
    bool m_needsHandover = false;
    std::optional<QString> m_handoverNotice;
    int m_pick = 0;              // counts the driver's vehicle choices: older answers are dropped

    QWidget* m_handoverBox;
    NoticeBox* m_handoverNoticeBox;
    QLabel* m_handoverLabel;
    QLineEdit* m_handover;
    QLabel* m_endHoursLabel;
    QLineEdit* m_endHours;
    QLabel* m_hoursWarning;
    QLabel* m_endKmLabel;
    QLineEdit* m_endKm;
    QLabel* m_kmWarning;
    QLineEdit* m_fuel;
    QLineEdit* m_parking;
    YesNoRow* m_parkingSafety;
    YesNoRow* m_windowsLocked;
    AnswerChips* m_symbolChips;
    QLineEdit* m_otStart;
    QLineEdit* m_otEnd;
    QLineEdit* m_otLocation;
};
