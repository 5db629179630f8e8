#pragma once
// "早检": the driver's first check of a vehicle each day — eight condition choices, blood
// pressure and oxygen, the start reading (work hours, or kilometres for the vehicles serviced
// by date), a description of anything abnormal and up to six photos or videos. The start
// reading is prefilled from the vehicle's last one, an evening check another driver still owes
// on the vehicle is announced, and the form is kept as a draft of the signed-in user until a
// check goes through (sent, or kept by the offline queue).
#include "app_export.h"
#include "pages/inspection/check_form_page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

class ChipRow;
class NoticeBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class APP_EXPORT MorningCheckPage : public CheckFormPage {
    Q_OBJECT
public:
    // The condition rows, in screen order.
    enum Option { OilLevel, CoolantLevel, Appearance, TireCondition, ToolkitCheck, MentalState, PpeWearing,
                  OverallStatus, OptionCount };

    explicit MorningCheckPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~MorningCheckPage() override;

    // "morning_check_<user id>", 0 when nobody is signed in.
    static QString draftKey(std::optional<qint64> userId);

    // The option code chosen in a row; empty while none is.
    QString option(Option row) const { return m_options[row]; }
    // The pending-evening notice; none while it is hidden.
    std::optional<QString> notice() const { return m_notice; }
    const QStringList& photos() const;
    const QStringList& videos() const;

    // What the controls start; each completes when its work is over.
    QCoro::Task<void> chooseVehicle(qint64 vehicleId);
    QCoro::Task<void> refreshVehicleData(qint64 vehicleId, bool force);

protected:
    QCoro::Task<void> send() override;

private:
    void buildSkeleton();
    QWidget* buildOptionRow(Option row, QWidget* parent);
    QLineEdit* addField(QLayout* into, const QString& label, const QString& hint, const char* name, QWidget* parent);
    void renderReadingFields();
    void renderNotice();

    void restoreDraft();
    DraftFields draftFields() const;



    // What the page holds.
    QString m_options[OptionCount];
    std::optional<QString> m_notice;
    std::optional<QString> m_lastHoursFill; // the texts the last autofill put in
    std::optional<QString> m_lastKmFill;

    // The skeleton.
    NoticeBox* m_noticeBox;
    ChipRow* m_optionRows[OptionCount];
    QLineEdit* m_bpHigh;
    QLineEdit* m_bpLow;
    QLineEdit* m_oxygen;
    QLabel* m_hoursLabel;
    QLineEdit* m_startHours;
    QLabel* m_kmLabel;
    QLineEdit* m_startKm;
    QPlainTextEdit* m_abnormalDesc;
};
