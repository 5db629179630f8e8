#pragma once
// "/safety/assessment/pending": the department leader's queue of notices waiting for a
// decision. A card approves with a handwritten signature (printed on the PDF notice) or
// rejects with a reason; each card is busy on its own while its decision runs.
#include "app_export.h"
#include "models/safety.h"
#include "widgets/queue_page.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QPushButton;
class SignaturePad;

// One pending notice with its two decisions and the way to its detail.
class APP_EXPORT AssessmentApprovalCard : public Card {
    Q_OBJECT
public:
    explicit AssessmentApprovalCard(const Assessment& notice, QWidget* parent = nullptr);

    const Assessment& notice() const { return m_notice; }
    QPushButton* rejectButton() const { return m_reject; }
    QPushButton* approveButton() const { return m_approve; }
    QPushButton* detailButton() const { return m_detail; }
    // While busy both decisions are disabled.
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

Q_SIGNALS:
    void rejectRequested();
    void approveRequested();
    void openRequested();

private:
    Assessment m_notice;
    QPushButton* m_reject;
    QPushButton* m_approve;
    QPushButton* m_detail;
    bool m_busy = false;
};

// "处室审批签字": a tap beside it does nothing. Only "确认通过" with a signature handed over by
// the pad answers (the signature text); "取消" and Esc close it without an answer, whatever
// the pad holds.
class APP_EXPORT AssessmentSignDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit AssessmentSignDialog(const QString& savedSignature, QWidget* parent = nullptr);

    SignaturePad* pad() const { return m_pad; }
    const QString& signature() const { return m_signature; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

private:
    SignaturePad* m_pad;
    QString m_signature;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

class APP_EXPORT AssessmentApprovalPage : public QueuePage {
    Q_OBJECT
public:
    explicit AssessmentApprovalPage(const PageContext& ctx, QWidget* parent = nullptr);

    // Fetches the saved signature, then opens the signature dialog; a confirmed signature
    // approves the card's notice.
    QCoro::Task<void> approve(QPointer<AssessmentApprovalCard> card);
    // The reason dialog; a confirmed reason rejects the card's notice.
    QCoro::Task<void> reject(QPointer<AssessmentApprovalCard> card);

private:
    QWidget* buildCard(const Assessment& notice);
    QCoro::Task<void> decide(QPointer<AssessmentApprovalCard> card, bool approved, QString reason, QString signature);
};
