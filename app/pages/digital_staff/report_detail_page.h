#pragma once
// "/digital-staff/reports/:id": one report of the digital staff (its header, figures, text or
// anomaly groups, and its data snapshot) with, fixed below, what goes with its status: approve
// or reject a report awaiting approval, regenerate a rejected one. No confirmation is asked.
// A failed read offers "重试" and is fetched again whenever the page opens.
#include "app_export.h"
#include "navigation/router.h"
#include "models/digital_staff.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class AsyncView;
class ExpansionTile;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Store;

// "驳回报告": the reason, sent trimmed; a blank one does nothing. The dialog stays open with
// the reason when the server refuses, and closes once it has taken it.
class APP_EXPORT ReportRejectDialog : public ModalDialog {
    Q_OBJECT
public:
    ReportRejectDialog(Store* store, qint64 reportId, QWidget* parent = nullptr);

    QLineEdit* reasonField() const { return m_reason; }
    QPushButton* confirmButton() const { return m_confirm; }
    bool isSending() const { return m_sending; }

private:
    void confirm();
    QCoro::Task<void> send(QString reason);

    Store* m_store;
    qint64 m_id;
    QLineEdit* m_reason;
    QPushButton* m_confirm;
    bool m_sending = false;
};

class APP_EXPORT ReportDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportDetailPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ReportDetailPage() override;

    qint64 reportId() const { return m_id; }
    AsyncView* body() const { return m_view; }
    QWidget* content() const { return m_content; }
    QWidget* footer() const { return m_footer; }
    // Null while the report's status has no such button.
    QPushButton* approveButton() const { return m_approve; }
    QPushButton* rejectButton() const { return m_reject; }
    QPushButton* regenerateButton() const { return m_regenerate; }
    ExpansionTile* snapshotTile() const { return m_snapshot; }
    bool isApproving() const { return m_approving; }
    bool isRegenerating() const { return m_regenerating; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showReport(const DigitalStaffReport& r);
    void buildFooter(const DigitalStaffReport& r);
    void updateButtons();
    void approve();
    void regenerate();
    void showReject();
    QCoro::Task<void> act(bool regenerating);

    Store* m_store;
    qint64 m_id;
    AsyncView* m_view;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentColumn;
    QWidget* m_footer;
    QVBoxLayout* m_footerColumn;
    QPointer<QPushButton> m_approve;
    QPointer<QPushButton> m_reject;
    QPointer<QPushButton> m_regenerate;
    ExpansionTile* m_snapshot = nullptr; // a child of m_content
    std::optional<DigitalStaffReport> m_shown;
    bool m_approving = false;
    bool m_regenerating = false;
};
