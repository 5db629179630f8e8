#pragma once
// "/repair/update-progress/:orderId": the repair shop reports how the repair goes, with
// optional photos; with "?complete=1" it declares the repair finished, with photos of the new
// parts, and the driver is then asked to accept the vehicle.
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class FailedUploads;

class FormSubmit;
class FilledActionButton;
class FlowLayout;
class QAbstractButton;
class QPlainTextEdit;
class Store;

class APP_EXPORT UpdateProgressPage : public QWidget {
    Q_OBJECT
public:
    explicit UpdateProgressPage(const PageContext& ctx, QWidget* parent = nullptr);

    qint64 orderId() const { return m_orderId; }
    bool isCompletion() const { return m_completion; }
    // The photos of the page's mode, in the order their uploads finished.
    const QStringList& photos() const { return m_photos; }
    int uploadsRunning() const { return m_uploads; }
    bool isSubmitting() const { return m_submitting; }
    QPlainTextEdit* descriptionInput() const { return m_description; }
    FilledActionButton* submitButton() const { return m_submit; }
    QAbstractButton* cameraTile() const;
    QAbstractButton* galleryTile() const;

Q_SIGNALS:
    // The photo row was built again (tests wait for it).
    void photosChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> send();
    void renderPhotos();
    void updateButton();
    QCoro::Task<void> takePhoto();
    QCoro::Task<void> pickPhoto();
    QCoro::Task<void> upload(QByteArray bytes, QString name);
    QCoro::Task<void> submit();

    PageContext m_ctx;
    Store* m_store;
    qint64 m_orderId;
    bool m_completion;
    QStringList m_photos;
    FailedUploads* m_failedUploads = nullptr;
    int m_uploads = 0;
    bool m_submitting = false;
    QPlainTextEdit* m_description;
    QWidget* m_photoBox;
    FlowLayout* m_photoFlow;
    FilledActionButton* m_submit;
    FormSubmit* m_formSubmit = nullptr;
};
