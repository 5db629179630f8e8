#pragma once
// "配件库存": the store's catalogue as everyone sees it, with the totals, a search with
// suggestions and pulsing low-stock warnings. Managers keep the catalogue (dialogs over the
// page) and settle pending requisitions in a box above the list; drivers request a part from
// its row and read their own history in a sheet.
#include "widgets/ui/overlay_host.h"
#include "app_export.h"
#include "navigation/router.h"
#include "models/part.h"
#include "pages/inspection/parts_list_rows.h"

#include <QCoro/QCoroTask>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

enum class ColorRole;
class AsyncView;
class Card;
class EmptyState;
class IconButton;
class OverlayEntry;
class PartAdjustDialog;
class PartFormDialog;
class PartRestockDialog;
class PartThresholdDialog;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;
class RefreshButton;
class ValueUnitText;

class APP_EXPORT PartsListPage : public QWidget {
    Q_OBJECT
public:
    explicit PartsListPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~PartsListPage() override;

    bool isManager() const;
    bool isDriver() const;
    const std::optional<PartItem>& selection() const { return m_selection; }
    const QSet<qint64>& partsInFlight() const { return m_inFlight; }
    // The parts the list, the suggestions and the threshold dialog start from now.
    QList<PartItem> visibleNow() const;

    QLineEdit* searchBox() const { return m_search; }
    QAction* clearAction() const { return m_clear; }
    QListView* suggestions() const { return m_suggestions; }
    PartsModel* suggestionModel() const { return m_suggestionModel; }
    PartRowsView* list() const { return m_list; }
    AsyncView* listArea() const { return m_view; }
    EmptyState* emptyState() const { return m_empty; }
    Card* totalsCard() const { return m_totals; }
    QWidget* pendingBox() const { return m_pending; }
    QPushButton* historyButton() const { return m_history; }
    IconButton* disabledToggle() const { return m_toggle; }
    IconButton* thresholdButton() const { return m_thresholds; }
    IconButton* addButton() const { return m_add; }
    RefreshButton* refreshButton() const { return m_refresh; }
    QVariantAnimation* pulseAnimation() const { return m_pulseCtrl; }

    // What the controls start; each completes when its work is over.
    void pickSuggestion(int row);
    PartFormDialog* openPartForm(std::optional<PartItem> part);
    QCoro::Task<void> savePartForm(QPointer<PartFormDialog> form);
    QCoro::Task<void> togglePartStatus(QPointer<PartFormDialog> form);
    QCoro::Task<void> deletePart(PartItem part);
    PartAdjustDialog* openAdjust(const PartItem& part);
    PartRestockDialog* openRestock(const PartItem& part);
    PartThresholdDialog* openThresholds();
    QCoro::Task<void> settleRequisition(qint64 id, bool confirm);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTotals();
    void refresh();
    void clearSearch();
    void onPartsChanged();
    void renderAccess();
    void renderList();
    void renderTotals();
    void renderPending();
    void renderSuggestions();
    void placeSuggestions();
    void onRowAction(qint64 partId, const QString& action);
    std::optional<PartItem> findPart(qint64 id) const;
    void invalidateParts(bool withTotals = true);
    // In the role's colour (white text) when given.
    void snack(const QString& text, std::optional<ColorRole> role = std::nullopt);

    PageContext m_ctx;
    bool m_showDisabled = false;
    bool m_pendingWatched = false;
    std::optional<PartItem> m_selection;
    // The end of a stock write from a dialog: the part is free again; a failure stays in the
    // open dialog, a success goes on as partWritten.
    static void endStockWrite(QPointer<PartsListPage> page, OverlayEntry* dialog, Store* store, qint64 id,
                              const std::optional<QString>& failure, const QString& done);
    // A dialog's write went through: the dialog closes, the list and the totals reload (even
    // when the page is gone) and the page, if still there, says `done`.
    static void partWritten(const QPointer<PartsListPage>& page, OverlayEntry* dialog, Store* store,
                            const QString& done, std::optional<ColorRole> role);
    QSet<qint64> m_inFlight;
    QString m_userRole;

    RefreshButton* m_refresh;
    QPushButton* m_history;
    IconButton* m_toggle;
    IconButton* m_thresholds;
    IconButton* m_add;
    QWidget* m_pending;
    QVBoxLayout* m_pendingRows;
    QLineEdit* m_search;
    QAction* m_clear;
    Card* m_totals;
    QLabel* m_totalsError;
    QWidget* m_totalsCells;
    QWidget* m_totalsSpinner;
    QList<ValueUnitText*> m_totalValues;
    AsyncView* m_view;
    QWidget* m_listPage;
    PartRowsView* m_list;
    EmptyState* m_empty;
    QListView* m_suggestions;
    PartsModel* m_suggestionModel;
    bool m_suggestionsClosed = false; // Esc closed them until the text changes
    QVariantAnimation* m_pulseCtrl;
};
