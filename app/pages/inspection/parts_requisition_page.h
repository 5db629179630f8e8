#pragma once
// "配件领用": a driver asks the store for a quantity of one catalogue part for one of their own
// vehicles. What is typed and chosen is kept as a draft of the part and the signed-in user
// until a request goes through (sent, or kept by the offline queue).
#include "app_export.h"
#include "navigation/router.h"
#include "models/part.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class FilledActionButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class DraftTimer;
class Card;
class Store;

class APP_EXPORT PartsRequisitionPage : public QWidget {
    Q_OBJECT
public:
    explicit PartsRequisitionPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~PartsRequisitionPage() override;

    // "parts_requisition_<part id>_<user id>", user 0 when nobody is signed in.
    static QString draftKey(qint64 partId, std::optional<qint64> userId);
    // An entry for a chosen vehicle the driver no longer has (one restored from a draft).
    static QString unlistedVehicleText(qint64 vehicleId);

    qint64 partId() const { return m_partId; }
    std::optional<qint64> vehicleId() const { return m_vehicleId; }
    bool isSubmitting() const { return m_submitting; }
    bool isDraftSavePending() const;

    // What the submit button starts; completes when the request is over.
    QCoro::Task<void> submit();

Q_SIGNALS:
    // The draft was written (tests count saves).
    void draftSaved();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildSkeleton();
    void renderPart();
    void renderVehicles();
    void updateSubmitButton();
    // The part while the loaded list holds it; none while the list loads, failed or lacks it.
    std::optional<PartItem> loadedPart() const;
    bool partsLoading() const;

    void scheduleDraftSave();
    void saveDraft();
    void restoreDraft();

    void message(const QString& text);
    void close();

    PageContext m_ctx;
    Store& m_store;
    qint64 m_partId = 0;
    QString m_draftKey; // of the user the page was opened for

    std::optional<qint64> m_vehicleId;
    bool m_submitting = false;
    bool m_restoring = false;
    bool m_draftCleared = false; // a request went through: nothing may write the draft again
    DraftTimer* m_draftTimer;

    QLabel* m_partLoading;
    QLabel* m_partMissing;
    Card* m_partCard;
    QLabel* m_partName;
    QLabel* m_partStock;
    QLabel* m_quantityLabel;
    QLineEdit* m_quantity;
    QPlainTextEdit* m_reason;
    QStackedWidget* m_vehicleStack;
    QPushButton* m_vehicleRetry;
    QComboBox* m_vehicleCombo;
    FilledActionButton* m_submit;
};
