#pragma once
// "发起报修": a driver opens a repair work order on site — vehicle, repair shop, description,
// photos uploaded as soon as they are added. Everything typed and chosen is kept as a draft of
// the signed-in user until the report is sent, and a report the client had to queue offline
// counts as sent.
#include "app_export.h"
#include "navigation/router.h"
#include "models/vehicle.h"
#include "services/fault_report_draft.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class FailedUploads;

class FormSubmit;
class BusyIndicator;
class FlowLayout;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class DraftTimer;
class Store;

class APP_EXPORT ReportFaultPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGalleryMaxWidth = 1920;
    static constexpr int kGalleryQuality = 80;

    explicit ReportFaultPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ReportFaultPage() override;

    // "repair_fault_<user id>", 0 when nobody is signed in.
    static QString draftKey(std::optional<qint64> userId);

    const QStringList& photos() const { return m_photos; }
    std::optional<qint64> selectedVehicleId() const;
    std::optional<qint64> shopId() const { return m_shopId; }
    int uploadsInProgress() const { return m_uploads; }
    bool isSubmitting() const { return m_submitting; }
    bool isDraftSavePending() const;

    // The user's actions, as the buttons start them; each completes when its work is over.
    QCoro::Task<void> addFromCamera();
    QCoro::Task<void> addFromGallery();
    QCoro::Task<void> submit();

Q_SIGNALS:
    // The draft was written (tests count saves).
    void draftSaved();

private:
    QCoro::Task<void> send();
    void buildSkeleton();
    void renderVehicles();
    void renderShops();
    void renderPhotos();
    void updateSubmitButton();
    void retryFailedLists();

    void scheduleDraftSave();
    void saveDraft();
    void restoreDraft();
    FaultReportDraft draftFields() const;
    QString currentDraftKey() const;

    QCoro::Task<void> uploadPhoto(QByteArray bytes, QString name);
    void message(const QString& text, int durationMs = 4000);
    void close();

    PageContext m_ctx;
    Store& m_store;

    // What the page holds.
    std::optional<Vehicle> m_selected;
    std::optional<qint64> m_draftVehicleId;
    std::optional<qint64> m_shopId;
    QStringList m_photos;
    FailedUploads* m_failedUploads = nullptr;
    QList<Vehicle> m_offered; // the normal vehicles, in the combo's order
    bool m_submitting = false;
    int m_uploads = 0;
    bool m_restoring = false;
    bool m_draftCleared = false; // a report went through: nothing may write the draft again
    DraftTimer* m_draftTimer;

    // The skeleton.
    QStackedWidget* m_vehicleStack;
    QLabel* m_vehicleError;
    QComboBox* m_vehicleCombo;
    QWidget* m_shopField;
    QWidget* m_shopFailure;
    QComboBox* m_shopCombo;
    QPlainTextEdit* m_description;
    QWidget* m_photoRow;
    FlowLayout* m_photoFlow;
    QWidget* m_cameraButton;
    QWidget* m_galleryButton;
    QPushButton* m_submit;
    BusyIndicator* m_submitSpinner;
    FormSubmit* m_formSubmit = nullptr;
};
