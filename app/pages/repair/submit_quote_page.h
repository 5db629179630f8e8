#pragma once
// The repair shop's quote for an order ("/repair/submit-quote/:orderId", "?reQuote=1" for a
// rejected quote, which starts from the previous one): parts with quantity and unit price,
// parts and labour cost, repair days, photos of the damage and an explanation.
#include "app_export.h"
#include "navigation/router.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class FailedUploads;

class FormSubmit;
class BusyIndicator;
class FlowLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class Store;
struct MediaServices;
struct RepairQuote;

class APP_EXPORT SubmitQuotePage : public QWidget {
    Q_OBJECT
public:
    // The three inputs of one part line.
    struct PartRow {
        QWidget* line = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* qty = nullptr;
        QLineEdit* price = nullptr;
    };

    explicit SubmitQuotePage(const PageContext& ctx, QWidget* parent = nullptr);
    ~SubmitQuotePage() override;

    qint64 orderId() const { return m_orderId; }

    const QList<PartRow>& partRows() const { return m_rows; }
    QLineEdit* partsCostInput() const { return m_partsCost; }
    QLineEdit* laborCostInput() const { return m_laborCost; }
    QLineEdit* daysInput() const { return m_days; }
    QPlainTextEdit* detailInput() const { return m_detail; }
    QPushButton* addPartButton() const { return m_addPart; }
    QPushButton* sumButton() const { return m_sumParts; }
    QPushButton* submitButton() const { return m_submit; }
    QLabel* mismatchWarning() const { return m_mismatch; }
    QLabel* totalLabel() const { return m_total; }
    const QStringList& photos() const { return m_photos; }
    int uploadsInProgress() const { return m_uploads; }
    bool isSubmitting() const { return m_submitting; }

    // What the form reads now.
    double partsCost() const;
    double laborCost() const;
    double partsDetailTotal() const;
    bool partsMismatch() const;

    // The button's work; runs its checks even while the button is disabled.
    void submit();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> checkAndSend();
    PartRow& addRow(const QString& name = {}, const QString& qty = {}, const QString& price = {});
    void clearRows();
    void prefillFromPreviousQuote();
    void refresh();
    void refreshPhotos();
    void message(const QString& text);
    MediaServices media() const;

    QCoro::Task<void> uploadPhoto(QByteArray bytes, QString name);
    QCoro::Task<void> cameraPhoto();
    QCoro::Task<void> galleryPhotos();
    QCoro::Task<void> send(RepairQuote quote);

    PageContext m_ctx;
    Store* m_store;
    qint64 m_orderId;
    bool m_reQuote;

    QList<PartRow> m_rows;
    QStringList m_photos;
    FailedUploads* m_failedUploads = nullptr;
    int m_uploads = 0;
    bool m_submitting = false;

    QVBoxLayout* m_rowsColumn;
    QPushButton* m_addPart;
    QPushButton* m_sumParts;
    QLabel* m_mismatch;
    QLineEdit* m_partsCost;
    QLineEdit* m_laborCost;
    QLineEdit* m_days;
    QLabel* m_total;
    FlowLayout* m_photoFlow;
    QWidget* m_cameraTile;
    QWidget* m_galleryTile;
    QPlainTextEdit* m_detail;
    QPushButton* m_submit;
    BusyIndicator* m_spinner;
    FormSubmit* m_formSubmit = nullptr;
};
