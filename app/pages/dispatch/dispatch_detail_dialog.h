#pragma once
// What the report page and the workspace share about one matter: its category chip, its
// progress lines, and the detail dialog's reading of the record. The dialog shows the card's
// record at once and the fetched one once the server answers; a failed fetch leaves the card's,
// without a message. It reads the record once, when it opens.
#include "app_export.h"
#include "models/dispatch.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>

class FitScrollArea;
class QVBoxLayout;
class Store;
class StatusBadge;

// The category's label in its colour on a faint fill of it.
APP_EXPORT StatusBadge* dispatchCategoryChip(const QString& category, int px, QWidget* parent);
// The heading "处理进度" and the lines in the record's order, or `emptyText` when there are none.
APP_EXPORT void addDispatchProgress(QVBoxLayout* column, const QList<DispatchProgress>& lines,
                                    const QString& emptyText, QWidget* parent);

class APP_EXPORT DispatchDetailDialog : public ModalDialog {
    Q_OBJECT
public:
    // The dialog's "关闭" is added by the subclass after its own content.
    DispatchDetailDialog(Store& store, DispatchReport card, QWidget* parent = nullptr);

    const DispatchReport& shown() const { return m_shown; }
    bool isFetchingDetail() const { return m_fetching; }

protected:
    // Starts the detail request and lays the card's record out; the subclass calls it last
    // in its constructor.
    void start();
    // Lays the shown record out into `column`, emptied before each call.
    virtual void renderRecord(QVBoxLayout* column) = 0;
    // Lays the shown record out again (after the detail answered, or the subclass's own change).
    void rerender();
    // A small gold spinner, while the detail runs and the shown record has no progress lines.
    void addSpinnerIfWaiting(QVBoxLayout* column, QWidget* parent) const;
    // The description when there is one; "跟进：<name>" in gold when someone follows it up.
    void addDescription(QVBoxLayout* column, QWidget* parent) const;
    void addAssignee(QVBoxLayout* column, int px, QWidget* parent) const;
    Store& store() const { return *m_store; }
    // The scrolling part below the record, for what is built once (the workspace's actions).
    QVBoxLayout* tail() const { return m_tail; }
    // A title in the dialog's head, at most two lines.
    void setHeading(QWidget* heading);
    void addCloseButton();

private:
    QCoro::Task<void> fetchDetail(qint64 id);

    Store* m_store;
    DispatchReport m_shown;
    bool m_fetching = false;
    QWidget* m_record;
    QVBoxLayout* m_recordColumn;
    QVBoxLayout* m_tail;
};
