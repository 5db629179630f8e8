#pragma once
// "外部报修": the request for the repair of a vehicle at an outside shop, the vehicle described
// in free text and the repair charged to a department and a cost centre. Open without signing
// in (the sign-in page's "外部报修"): the page reads nothing of the sign-in and keeps no draft;
// the request goes out once, never through the offline queue.
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>

class FailedUploads;

class FormSubmit;
class AddPhotoTile;
class Card;
class CostCenterPicker;
class FilledActionButton;
class FlowLayout;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Store;

class APP_EXPORT ReportExternalPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGalleryMaxWidth = 1920;
    // The form asks for no quality: a scaled picture is written at the encoder's default.
    static constexpr int kGalleryQuality = -1;

    explicit ReportExternalPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ReportExternalPage() override;

    const QStringList& photos() const { return m_photos; }
    std::optional<qint64> shopId() const { return m_shopId; }
    const QString& costCenter() const { return m_costCenter; }
    int uploadsInProgress() const { return m_uploads; }
    bool isSubmitting() const { return m_submitting; }

    // The user's actions, as the controls start them; each completes when its work is over.
    QCoro::Task<void> addPhoto();
    QCoro::Task<void> submit();

Q_SIGNALS:
    // The running-uploads counter moved (tests wait on it).
    void uploadsChanged(int running);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> send();
    void buildSkeleton();
    void renderShops();
    void renderPhotos();
    void renderUploading();
    void updateSubmitButton();
    void retryFailedShops();
    QCoro::Task<void> upload(QByteArray bytes, QString name);
    void message(const QString& text);

    PageContext m_ctx;
    Store& m_store;

    // What the page holds.
    QString m_costCenter;
    std::optional<qint64> m_shopId;
    QStringList m_photos;
    FailedUploads* m_failedUploads = nullptr;
    int m_uploads = 0; // a second pick may start while the first still uploads
    bool m_submitting = false;

    // The skeleton.
    QLineEdit* m_department;
    QLineEdit* m_vehicle;
    CostCenterPicker* m_costPicker;
    Card* m_shopCard;
    QComboBox* m_shopCombo;
    QWidget* m_shopFailure;
    QPushButton* m_shopRetry;
    QPlainTextEdit* m_description;
    QWidget* m_photoRow;
    FlowLayout* m_photoFlow;
    AddPhotoTile* m_addTile;
    FilledActionButton* m_submit;
    FormSubmit* m_formSubmit = nullptr;
};
