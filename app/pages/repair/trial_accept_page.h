#pragma once
// "/repair/trial-accept/:orderId": the driver tries the repaired vehicle, writes an opinion and
// accepts, which closes the order; then the repair's rating is offered when one is owed.
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class FilledActionButton;
class QPlainTextEdit;
class Store;

class APP_EXPORT TrialAcceptPage : public QWidget {
    Q_OBJECT
public:
    explicit TrialAcceptPage(const PageContext& ctx, QWidget* parent = nullptr);

    qint64 orderId() const { return m_orderId; }
    bool isSubmitting() const { return m_submitting; }
    QPlainTextEdit* opinionInput() const { return m_opinion; }
    FilledActionButton* submitButton() const { return m_submit; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void updateButton();
    QCoro::Task<void> submit();
    // Offers the rating when the fresh owed list holds this order; a failure is only logged.
    static QCoro::Task<void> ratingStep(QPointer<TrialAcceptPage> self, Store* store, qint64 orderId);

    PageContext m_ctx;
    Store* m_store;
    qint64 m_orderId;
    bool m_submitting = false;
    QPlainTextEdit* m_opinion;
    FilledActionButton* m_submit;
};
