#pragma once
// "中检": the site-safety check a driver records on arriving at the work site — the vehicle,
// where the work is and who supervises it, six yes/no answers, notes and up to six photos or
// videos. Nothing is kept as a draft; the page closes once the check went through (sent, or
// kept by the offline queue).
#include "app_export.h"
#include "pages/inspection/check_form_page.h"
#include "models/vehicle.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class YesNoRow;

class APP_EXPORT MidCheckPage : public CheckFormPage {
    Q_OBJECT
public:
    // The safety rows, in screen order.
    enum Question { RiskIdentify, SafetyBriefing, WorkPermit, WarningLine, RadioCheck, CrossOperation,
                    QuestionCount };

    explicit MidCheckPage(const PageContext& ctx, QWidget* parent = nullptr);

    std::optional<QString> plate() const { return m_plate; }
    // "是", "否", or empty while unanswered.
    QString answer(Question row) const;

    // The driver's vehicles, read once; a list that failed is read again when the driver
    // opens the drop-down. Entries and choice stay while it loads.
    QCoro::Task<void> loadVehicles();
    QCoro::Task<void> loadTodayVehicle();
    void chooseVehicle(qint64 vehicleId);

protected:
    QCoro::Task<void> send() override;

private:
    void buildSkeleton();
    void renderVehicles();


    QList<Vehicle> m_vehicles;
    bool m_vehiclesLoaded = false;
    bool m_vehiclesLoading = false;
    bool m_driverPicked = false; // a choice of the driver outranks the today's-vehicle answer

    QLineEdit* m_workLocation;
    QLineEdit* m_supervisor;
    QPlainTextEdit* m_notes;
    YesNoRow* m_rows[QuestionCount];
};
