#pragma once
// "/dispatch/workspace": the dispatch staff and their superiors work the reported matters. The
// day's statistics, a category filter (the server filters) and a board of three status
// columns; a card opens the matter's dialog, where it is claimed, followed up, closed,
// assigned or sent back, as the signed-in user's role and the matter's assignee allow.
#include "app_export.h"
#include "navigation/router.h"
#include "models/dispatch.h"
#include "pages/dispatch/dispatch_detail_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AsyncView;
class DispatchActions;
class Pill;
class ChipButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class RefreshButton;
class Store;
class User;

// One matter's dialog on the workspace: the record with its photos and progress, then the
// actions the shown record's status and the signed-in user allow. One request at a time: its
// buttons wait while one runs.
class APP_EXPORT DispatchWorkspaceDialog : public DispatchDetailDialog {
    Q_OBJECT
public:
    DispatchWorkspaceDialog(Store& store, DispatchReport card, QWidget* parent = nullptr);

    QPushButton* claimButton() const { return m_claim; }
    QWidget* progressBox() const { return m_progressBox; }
    QLineEdit* progressField() const { return m_progressField; }
    QPushButton* submitProgressButton() const { return m_submitProgress; }
    QPushButton* closeMatterButton() const { return m_closeMatter; }
    QWidget* assignRow() const { return m_assignRow; }
    QComboBox* assigneeBox() const { return m_assignee; }
    QPushButton* assignButton() const { return m_assign; }
    QPushButton* sendBackButton() const { return m_sendBack; }

protected:
    void renderRecord(QVBoxLayout* column) override;

private:
    using ActionCall = std::function<QCoro::Task<void>(DispatchActions&)>;

    void buildActions();
    void renderActions();
    QCoro::Task<void> fetchAssignees();
    // Runs one change; `closes`: a success closes the dialog, else it stays with the field emptied.
    QCoro::Task<void> act(ActionCall call, bool closes);
    void submitProgress();

    // Who may do what, for the user signed in now.
    std::optional<User> currentUser() const;
    bool isPrivileged() const;
    bool canAssign() const;
    bool canClaim(const DispatchReport& matter) const;
    bool isProcessorOf(const DispatchReport& matter) const;

    // A change is on its way: its buttons are off (the entry itself is busy, see the kit).
    bool m_acting = false;
    std::optional<qint64> m_chosenAssignee;
    QWidget* m_actions;
    QPushButton* m_claim;
    QWidget* m_progressBox;
    QLineEdit* m_progressField;
    QPushButton* m_submitProgress;
    QPushButton* m_closeMatter;
    QWidget* m_assignRow;
    QComboBox* m_assignee;
    QPushButton* m_assign;
    QPushButton* m_sendBack;
};

class APP_EXPORT DispatchWorkspacePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 250;
    static constexpr int kColumnGap = 10;
    static constexpr int kBoxAllowance = 70; // the board's height less the columns' boxes

    explicit DispatchWorkspacePage(const PageContext& ctx, QWidget* parent = nullptr);
    ~DispatchWorkspacePage() override;

    // None: the overview.
    const std::optional<QString>& category() const { return m_category; }
    void selectCategory(std::optional<QString> category);
    RefreshButton* refreshButton() const { return m_refresh; }
    QWidget* statsRow() const { return m_statsRow; }
    QWidget* monthLine() const { return m_monthLine; }
    ChipButton* chip(const std::optional<QString>& category) const;
    AsyncView* boardView() const { return m_boardView; }
    QWidget* emptyBoard() const { return m_empty; }
    QWidget* column(const QString& status) const;
    // The dialog last opened from a card; null once it is gone.
    DispatchWorkspaceDialog* openDialog() const { return m_dialog; }
    void open(const DispatchReport& matter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBoard();
    void renderList();
    void renderStats();
    void showBoard(const QList<DispatchReport>& matters);
    void fitBoxes();

    PageContext m_ctx;
    Store& m_store;
    std::optional<QString> m_category;
    std::optional<QList<DispatchReport>> m_shown; // the list the board shows, in the overview's form
    bool m_shownOverview = true;

    RefreshButton* m_refresh;
    QWidget* m_statsRow;
    QList<Pill*> m_statTexts;
    QWidget* m_monthLine;
    QList<ChipButton*> m_chips;
    AsyncView* m_boardView;
    QWidget* m_boardArea;
    QStackedLayout* m_boardStack;
    QWidget* m_empty;
    QWidget* m_columns;
    QList<QWidget*> m_columnBoxes;
    QPointer<DispatchWorkspaceDialog> m_dialog;
};
