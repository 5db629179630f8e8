#pragma once
// Creates a vehicle archive record, or edits the one whose plate number the route names: the
// basic data, the maintenance schedule by engine hours or by date (proposed from the vehicle
// type until the user picks a mode), the monitoring equipment and the photos.
//
// An edit keeps "保存修改" disabled until the record has loaded: saving the initial values
// would overwrite the record with defaults and without its photos. A record that is missing
// or cannot be read says so in place of the form, with "重试" for a failure.
#include "app_export.h"
#include "navigation/router.h"
#include "models/vehicle_archive.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>

class FailedUploads;

class FormSubmit;
class AddPhotoTile;
class AsyncView;
class FilledActionButton;
class FlowLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class APP_EXPORT ArchiveFormPage : public QWidget {
    Q_OBJECT
public:
    // The fixed department choices, in order.
    static const QStringList& departments();

    explicit ArchiveFormPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ArchiveFormPage() override;

    bool isEdit() const { return m_originalPlate.has_value(); }
    bool isLoaded() const { return m_loaded; }
    bool isDateMode() const { return m_dateMode; }
    bool isModeChosen() const { return m_modeChosen; }
    bool isSubmitting() const { return m_submitting; }
    const QString& department() const { return m_department; }
    const QStringList& photos() const { return m_photos; }

    // The body of a save, keys in the server's order.
    VehicleArchivePayload payload() const;

    // The fields by their label without " *" (e.g. "内部编号", "保养间隔(h)"); null for one not on
    // the page.
    QLineEdit* field(const QString& label) const;
    QComboBox* departmentBox() const { return m_departmentBox; }
    QPushButton* hoursModeButton() const { return m_hoursButton; }
    QPushButton* dateModeButton() const { return m_dateButton; }
    QCheckBox* behaviorSwitch() const { return m_behavior; }
    QCheckBox* cameraSwitch() const { return m_camera; }
    AddPhotoTile* cameraTile() const { return m_cameraTile; }
    AddPhotoTile* galleryTile() const { return m_galleryTile; }
    QWidget* photoArea() const { return m_photoArea; }
    FilledActionButton* submitButton() const { return m_submit; }
    AsyncView* view() const { return m_view; }
    // Whether a field is shown (the mode's fields, the kilometre field).
    bool isFieldShown(const QString& label) const;

private:
    QCoro::Task<void> send();
    // `edit` is the field to place, when not a plain line edit.
    QLineEdit* addField(QWidget* section, const QString& label, const QString& hint, bool numeric = false,
                        QLineEdit* edit = nullptr);
    QLineEdit* addDateField(QWidget* section, const QString& label);
    void renderRecordState();
    void fill(const VehicleArchive& archive);
    void typeChanged();
    void setMode(bool dateMode, bool chosen);
    void applyModeDefaults();
    void renderMode();
    void renderDepartment();
    void renderPhotos();
    void renderSubmit();
    QCoro::Task<void> pickDate(QLineEdit* field);
    QCoro::Task<void> addFromCamera();
    QCoro::Task<void> addFromGallery();
    QCoro::Task<void> upload(QByteArray bytes, QString name);
    QCoro::Task<void> submit();

    PageContext m_ctx;
    std::optional<QString> m_originalPlate;
    bool m_loaded = false;
    bool m_dateMode = false;
    bool m_modeChosen = false;
    bool m_submitting = false;
    QString m_department;
    QStringList m_photos;
    FailedUploads* m_failedUploads = nullptr;
    QList<QPair<QString, QLineEdit*>> m_fields;
    QComboBox* m_departmentBox = nullptr;
    QPushButton* m_hoursButton = nullptr;
    QPushButton* m_dateButton = nullptr;
    QWidget* m_hoursFields = nullptr;
    QWidget* m_dateFieldsBox = nullptr;
    QWidget* m_kmBox = nullptr;
    QCheckBox* m_behavior = nullptr;
    QCheckBox* m_camera = nullptr;
    QWidget* m_photoArea = nullptr;
    FlowLayout* m_photoFlow = nullptr;
    AddPhotoTile* m_cameraTile = nullptr;
    AddPhotoTile* m_galleryTile = nullptr;
    FilledActionButton* m_submit = nullptr;
    AsyncView* m_view = nullptr;
    FormSubmit* m_formSubmit = nullptr;
};
