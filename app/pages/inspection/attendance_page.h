#pragma once
// "今日考勤" / "今日加班": a driver reports today's attendance symbol or, in the overtime mode,
// today's overtime with its times, place and vehicle; below the form, the driver's own records
// of one month. Today's record prefills the form once, and a day that already carries a symbol
// is locked in the attendance mode. The page closes after a submit went through (or was kept
// by the offline queue).
#include "app_export.h"
#include "navigation/router.h"
#include "models/attendance.h"
#include "models/vehicle_archive.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AttendanceHistory;
class DayWatch;
class FilledActionButton;
class NoticeBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;
class Store;

class APP_EXPORT AttendancePage : public QWidget {
    Q_OBJECT
public:
    AttendancePage(const PageContext& ctx, bool isOvertime, QWidget* parent = nullptr);

    bool isOvertime() const { return m_isOvertime; }
    const QString& selectedSymbol() const { return m_symbol; }
    const std::optional<QString>& vehicleType() const { return m_vehicleType; }
    const std::optional<QString>& vehicleNumber() const { return m_vehicleNumber; }
    bool isSubmittedToday() const { return m_submittedToday; }
    DayWatch* dayWatch() const { return m_dayWatch; }
    bool isSubmitting() const { return m_submitting; }
    // "yyyy-MM"
    const QString& historyMonth() const;

    // What the controls start; each completes when its work is over.
    QCoro::Task<void> loadToday();
    QCoro::Task<void> loadVehicles();
    QCoro::Task<void> submit();
    QCoro::Task<void> pickTime(bool start);
    QCoro::Task<void> pickHistoryMonth();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildSkeleton();
    QWidget* buildAttendanceForm(QWidget* parent);
    QWidget* buildOvertimeForm(QWidget* parent);
    QWidget* buildHistorySection(QWidget* parent);
    QLineEdit* addTimeField(QLayout* into, const QString& label, bool start, QWidget* parent);

    void renderSymbol();
    void renderVehicleTypes();
    void renderVehicleNumbers();
    void renderSubmit();

    void message(const QString& text);
    void close();

    PageContext m_ctx;
    Store& m_store;
    const bool m_isOvertime;

    // What the page holds.
    QString m_symbol;
    std::optional<QString> m_vehicleType;
    std::optional<QString> m_vehicleNumber;
    QList<VehicleArchive> m_vehicles;
    bool m_submitting = false;
    bool m_prefilled = false;
    bool m_submittedToday = false;
    DayWatch* m_dayWatch;

    // The skeleton; what the other mode lacks stays null.
    QComboBox* m_symbolCombo = nullptr;
    NoticeBox* m_submittedBanner = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QComboBox* m_numberCombo = nullptr;
    QLineEdit* m_place = nullptr;
    FilledActionButton* m_submit = nullptr;
    AttendanceHistory* m_history = nullptr;
};
