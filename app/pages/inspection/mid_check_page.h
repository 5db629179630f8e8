#pragma once
// "中检": the site-safety check a driver records on arriving at the work site — the vehicle,
// where the work is and who supervises it, six yes/no answers, notes and up to six photos or
// videos. Nothing is kept as a draft; the page closes once the check went through (sent, or
// kept by the offline queue).
#include "app_export.h"
#include "navigation/router.h"
#include "models/vehicle.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class MediaSection;
class FilledActionButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class Store;
class YesNoRow;

class APP_EXPORT MidCheckPage : public QWidget {
    Q_OBJECT
public:
    // The safety rows, in screen order.
    enum Question { RiskIdentify, SafetyBriefing, WorkPermit, WarningLine, RadioCheck, CrossOperation,
                    QuestionCount };

    explicit MidCheckPage(const PageContext& ctx, QWidget* parent = nullptr);

    std::optional<qint64> vehicleId() const { return m_vehicleId; }
    std::optional<QString> plate() const { return m_plate; }
    // "是", "否", or empty while unanswered.
    QString answer(Question row) const;
    bool isSubmitting() const { return m_submitting; }
    MediaSection* media() const { return m_media; }

    // The driver's vehicles, read once; a list that failed is read again when the driver
    // opens the drop-down. Entries and choice stay while it loads.
    QCoro::Task<void> loadVehicles();
    QCoro::Task<void> loadTodayVehicle();
    void chooseVehicle(qint64 vehicleId);
    QCoro::Task<void> submit();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildSkeleton();
    void renderVehicles();
    void updateSubmitButton();
    void message(const QString& text);

    PageContext m_ctx;
    Store& m_store;

    QList<Vehicle> m_vehicles;
    bool m_vehiclesLoaded = false;
    bool m_vehiclesLoading = false;
    std::optional<qint64> m_vehicleId;
    std::optional<QString> m_plate;
    bool m_driverPicked = false; // a choice of the driver outranks the today's-vehicle answer
    bool m_submitting = false;

    QComboBox* m_vehicleCombo;
    QLineEdit* m_workLocation;
    QLineEdit* m_supervisor;
    QPlainTextEdit* m_notes;
    YesNoRow* m_rows[QuestionCount];
    MediaSection* m_media;
    FilledActionButton* m_submit;
};
