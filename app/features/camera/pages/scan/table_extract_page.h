#pragma once
// Table extraction from the pages of the scan session: one page shown at a time with the
// state of its table, recognition of a page (or of every page still without a table) on the
// server, and the export of every table as one sheet of a spreadsheet. The tables live in the
// AppContext's ScanTables, so they outlive the page; a recognition that ends after the page
// closed still leaves its outcome there. Closing cancels every recognition the page started.
//
// Opened from the scan review on page 1; from the capture page's table mode with
// "?focus=last&ocr=1", on the newest page, recognising it at once.
#include "app_export.h"
#include "features/camera/widgets/busy_action_button.h"
#include "navigation/router.h"
#include "features/camera/services/capture_flow.h"
#include "services/cancel_token.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class AppBar;
class AppContext;
class BusyIndicator;
class EmptyState;
class Pill;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class TableGrid;
struct ScanTableState;

class APP_EXPORT TableExtractPage : public QWidget {
    Q_OBJECT
public:
    // What the shown page's body displays, in the order the states are tried.
    enum class View { Busy, Error, NotRecognized, NoTable, Table };

    explicit TableExtractPage(const PageContext& context, QWidget* parent = nullptr);
    ~TableExtractPage() override;

    // The chip's text for a page's table: "第 N 页 · <status>".
    static QString chipText(int position, const ScanTableState& state);
    // The image sent for recognition: the raw photo made as a page (the current crop option,
    // no enhancement, at most 1800 on the long side); none when it cannot be read.
    static QCoro::Task<std::optional<QByteArray>> prepareImage(AppContext* app, ScanPage page);

    int currentIndex() const { return m_index; }
    View view() const;
    bool isTickerRunning() const;
    bool isBatchRunning() const { return m_batchRunning; }
    bool isExporting() const { return m_exporting; }

    AppBar* bar() const { return m_bar; }
    QPushButton* recognizeAllButton() const { return m_recognizeAll; }
    EmptyState* emptyView() const { return m_empty; }
    QList<QPushButton*> chips() const { return m_chips; }
    QLabel* progressText() const { return m_progressText; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorText() const { return m_errorText; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* recognizeButton() const { return m_recognizeThis; }
    QPushButton* qwenButton() const { return m_qwen; }
    Pill* providerChip() const { return m_provider; }
    QLabel* noteText() const { return m_note; }
    TableGrid* grid() const { return m_grid; }
    QPushButton* addRowButton() const { return m_addRow; }
    QPushButton* rerecognizeButton() const { return m_rerecognize; }
    QPushButton* exportButton() const { return m_export; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CaptureFlow& flow() const;
    ScanTableState& stateOf(const ScanPage& page);
    QCoro::Task<void> recognize(int index, std::optional<QString> engine = std::nullopt);
    QCoro::Task<void> recognizeAll();
    void cancel();
    void startTicker();
    void stopTicker();
    QCoro::Task<void> exportTables();
    void toast(const QString& text, bool error = false);
    void onPagesChanged();
    void pruneCache();
    void render();
    void renderChips();
    void renderCurrent();
    void renderBottom();
    QWidget* buildStates();
    QWidget* buildBottomBar();

    PageContext m_context;
    AppContext* m_app;
    bool m_focusLast = false;
    bool m_autoRecognize = false;
    int m_index = 0;
    bool m_batchRunning = false;
    bool m_stopBatch = false;
    bool m_exporting = false;
    bool m_closed = false; // set as the page goes, before its widgets do
    QHash<QString, CancelToken> m_tokens; // by rawPath: the recognitions this page started
    QTimer* m_ticker;
    int m_elapsed = 0;

    AppBar* m_bar;
    QPushButton* m_recognizeAll;
    QStackedWidget* m_body;
    EmptyState* m_empty;
    QScrollArea* m_chipStrip;
    QHBoxLayout* m_chipRow;
    QList<QPushButton*> m_chips;
    QWidget* m_divider;
    QStackedWidget* m_states;
    BusyIndicator* m_spinner;
    QLabel* m_progressText;
    QLabel* m_progressHint;
    QPushButton* m_cancel;
    QLabel* m_errorIcon;
    QLabel* m_errorText;
    QPushButton* m_retry;
    QLabel* m_idleIcon;
    QLabel* m_idleText;
    QPushButton* m_recognizeThis;
    QLabel* m_noTableIcon;
    QLabel* m_noTableText;
    QLabel* m_noTableHint;
    QPushButton* m_noTableRetry;
    QPushButton* m_qwen;
    Pill* m_provider;
    QLabel* m_note;
    TableGrid* m_grid;
    QPushButton* m_addRow;
    QPushButton* m_rerecognize;
    QWidget* m_bottom;
    BusyActionButton* m_export;
};
