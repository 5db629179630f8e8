#pragma once
// The frame of the management-side dashboards (administrator, dispatcher, leader): a wide and
// a narrow layout of shortcut cards over the administrator summary.
#include "app_export.h"
#include "pages/home/home_dashboard.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

struct AdminDashboard;
class FeatureCard;
class QScrollArea;
class QVBoxLayout;
class StatValueItem;

// ---- Frame of the management-side dashboards ----

// One shortcut card of a management-side dashboard; a tap pushes its route.
struct APP_EXPORT DashShortcut {
    QString icon;
    QString title;
    QString subtitle;
    QString route;
    std::optional<int> count; // a badge only above 0
};

// A shortcut as a dashboard's table lists it, in the wide layout's order. `mobileSlot` places
// it in the narrow layout: row × 10 + column (rows from 1), or 100 + n for the n-th slim entry
// at the end. `badge` picks the count the dashboard gives (0: none).
struct DashShortcutEntry {
    const char16_t* title;
    const char16_t* subtitle;
    const char16_t* mobileSubtitle; // null: the same as wide
    const char* icon;
    const char* route;
    int badge;
    int mobileSlot;
};

// A management-side dashboard: its wide layout in a window 600 or more wide, its narrow one
// below (the window's width, not the dashboard's; a resize across 600 swaps them), in one
// scrolling column with a margin of 12. Every tap pushes, so Back returns home.
class APP_EXPORT ManagementDashboard : public HomeDashboard {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 600;
    // The layout shown now; its widget is named "pcLayout" or "mobileLayout".
    bool isWide() const { return m_wide; }

protected:
    ManagementDashboard(const PageContext& ctx, QWidget* parent = nullptr);
    // Fills the column with the layout's sections, top to bottom.
    virtual void buildLayout(QVBoxLayout* column, bool wide) = 0;
    // Builds the layout again from what the queries hold now; the scroll position stays.
    void render();

    // A cell of the statistics strip read from the administrator summary.
    enum class Figure { TotalVehicles, NormalVehicles, Repairing, MonthCount, MonthlyCost };
    StatValueItem* figureCell(Figure figure, const AdminDashboard& summary);

    // The dashboard query's stand-in while it has no value: a gold spinner on the first load,
    // else `failure` alone in the danger colour; both centred in the column.
    void addQueryPlaceholder(QVBoxLayout* column, const QString& failure);
    // The administrator summary; none after putting its query's stand-in in the column.
    const AdminDashboard* summaryOrPlaceholder(QVBoxLayout* column);
    // The badges of the shortcuts that read the summary or the maintenance counts.
    enum SummaryBadge { NoBadge, MaintenanceBadge, PartsLowStockBadge, HazardOverdueBadge };
    static std::function<std::optional<int>(int badge)> summaryBadges(const AdminDashboard& summary, int maintTotal);
    // Wide cards (gold border) in one wrapping flow, 10 apart along and between runs.
    QWidget* wideShortcuts(const QList<DashShortcut>& items);
    // Cards of equal width side by side.
    QWidget* shortcutRow(const QList<DashShortcut>& items);
    QWidget* slimEntry(const DashShortcut& item);
    // A table entry as the layout shows it: the narrow subtitle where it has one, its badge's count.
    static DashShortcut shortcutOf(const DashShortcutEntry& entry, bool wide,
                                   const std::function<std::optional<int>(int badge)>& countOf);
    // Every entry of the table: wide cards in one flow, or the narrow rows then the slim entries.
    void addShortcuts(QVBoxLayout* column, bool wide, const QList<DashShortcutEntry>& entries,
                      const std::function<std::optional<int>(int badge)>& countOf);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followWindow();
    bool windowIsWide() const;

    QScrollArea* m_scroll;
    QPointer<QWidget> m_window;
    bool m_wide = false;
    bool m_rendered = false;
};
