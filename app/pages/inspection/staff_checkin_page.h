#pragma once
// "考勤血压上报": any signed-in user reports today's attendance symbol with blood pressure,
// blood oxygen and photos or videos, and looks back over their own records month by month.
// Today's record prefills the form once; the page closes after a submit went through (or was
// kept by the offline queue).
#include "app_export.h"
#include "navigation/router.h"
#include "models/attendance.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class FormSubmit;
class AttendanceHistory;
class MediaSection;
class FilledActionButton;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class Store;

class APP_EXPORT StaffCheckinPage : public QWidget {
    Q_OBJECT
public:
    explicit StaffCheckinPage(const PageContext& ctx, QWidget* parent = nullptr);

    const QString& selectedSymbol() const { return m_symbol; }
    bool isSubmitting() const { return m_submitting; }
    const QString& historyMonth() const;
    const QStringList& photos() const;
    const QStringList& videos() const;

    // A number field as sent: a whole decimal number, 0 when empty or not one ("12.5" too).
    static qint64 wholeNumber(const QString& text);
    // The 血压/血氧 cell: "120/80 98%", "98%", or "-" (no high value and no oxygen).
    static QString vitalsText(const AttendanceRecord& record);

    QCoro::Task<void> prefill();
    QCoro::Task<void> submit();
    QCoro::Task<void> pickHistoryMonth();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> send();
    QWidget* buildForm(QWidget* parent);
    QWidget* buildHistorySection(QWidget* parent);
    QLineEdit* addNumberField(QHBoxLayout* into, const QString& label, const QString& hint, QWidget* parent);
    void renderSymbol();
    void renderSubmit();
    void message(const QString& text);

    PageContext m_ctx;
    Store& m_store;

    QString m_symbol;
    bool m_submitting = false;

    QComboBox* m_symbolCombo = nullptr;
    QLineEdit* m_high = nullptr;
    QLineEdit* m_low = nullptr;
    QLineEdit* m_oxygen = nullptr;
    MediaSection* m_media = nullptr;
    FilledActionButton* m_submit = nullptr;
    AttendanceHistory* m_history = nullptr;
    FormSubmit* m_formSubmit = nullptr;
};
