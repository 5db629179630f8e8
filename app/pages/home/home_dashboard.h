#pragma once
// What the home page shares with its dashboards: the role label, the dashboards' base, the
// refresh counter, the providers every home refresh reloads, and the blocks the dashboards
// are built of.
#include "app_export.h"
#include "theme/app_styles.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/vehicle.h"
#include "state/definitions.h"
#include "widgets/ui/card.h"

#include <QAbstractButton>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <span>

struct AdminDashboard;
class CountBadge;
class IconView;
class InterfaceTimer;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;
class Store;

// The label of a role code (User::labelOf); an unknown code unchanged.
APP_EXPORT QString roleLabel(const QString& role);

// One provider a refresh invalidates (a family: every live member). An entry without
// `invalidate` belongs to a feature not built yet.
struct APP_EXPORT HomeRefreshTarget {
    const char* name;
    void (*invalidate)(Store&);
};

// The invalidation of one definition (a family: every live member). One function per
// definition, so that two refresh lists naming the same provider hold the same function and
// a refresh that runs both runs it once.
template<const auto& def, class S = Store>
void invalidateAll(S& store)
{
    store.invalidate(def);
}

// A role's dashboard. It pushes routes through the home page's context and watches its own
// providers; the home page rebuilds it after every refresh.
class APP_EXPORT HomeDashboard : public QWidget {
    Q_OBJECT
public:
    explicit HomeDashboard(const PageContext& ctx, QWidget* parent = nullptr);
    // What the dashboard's own refresh invalidates, in order; the home page runs these before
    // its own list (which replaces the dashboard), each provider once.
    virtual QList<HomeRefreshTarget> ownRefreshTargets() const { return {}; }
    // The dashboard's own refresh alone.
    void refreshOwn();

protected:
    // Pushes over the home page, so that Back returns to it.
    void push(const QString& location);
    // Fills the dashboard with one vertical scroll area (no frame, no sideways scrolling).
    QScrollArea* addScrollArea(const QString& objectName);
    // The scroll area with a column of sections as its content: the cards' boxes 12 from the
    // left, top and right edges (their shadows take the rest), 12 below, 6 between sections.
    QVBoxLayout* addScrollColumn(const QString& scrollName);
    // Replaces what `slot` shows (none: nothing); a keyboard user keeps the focus on the
    // control of the same name and description.
    void place(QVBoxLayout* slot, QWidget* content);

    PageContext m_ctx;
};

// Raised by every home refresh; part of the dashboard's key, so each refresh builds a new one.
// Kept across sign-ins.
extern APP_EXPORT const ValueDef<int> homeRefreshProvider;

// The fourteen, in the order they are invalidated.
APP_EXPORT const QList<HomeRefreshTarget>& homeRefreshTargets();
// Runs each target's invalidation once, in order, leaving out those in `done` (already run by
// the same refresh): one pull asks each list once.
APP_EXPORT void runRefreshTargets(Store& store, const QList<HomeRefreshTarget>& targets,
                                  const QList<HomeRefreshTarget>& done = {});

// ---- Dashboard blocks ----
// Pure presentation: each is built from its inputs and the active palette. A tap runs the
// action handed in; none of them navigates by itself.

using TapAction = std::function<void()>;

// A label whose text is painted in a palette colour (or any colour) at a pixel size, cut
// with an ellipsis when `elide` is set and the width runs short.
class APP_EXPORT DashText : public QLabel {
    Q_OBJECT
public:
    DashText(const QString& text, int px, int weight, PaletteColor color, QWidget* parent = nullptr);
    void setColor(PaletteColor color);
    PaletteColor color() const { return m_color; }
    void setElide(bool elide);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_color;
    bool m_elide = false;
};

// A rounded area filled with a colour: an accent bar, a tinted box under other content.
class APP_EXPORT DashFill : public QWidget {
    Q_OBJECT
public:
    DashFill(PaletteColor color, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_color;
    qreal m_radius;
};

// A card-shaped tap target: paints its card decoration inside the room its shadows need and
// a focus ring when it has the keyboard focus. Without a tap action it takes no taps.
class APP_EXPORT DashCardButton : public QAbstractButton {
    Q_OBJECT
public:
    bool isTappable() const { return bool(m_onTap); }
    // The card's box inside the widget.
    QRect boxRect() const;
    BoxDecoration decoration() const;

protected:
    DashCardButton(TapAction onTap, QWidget* parent);
    // The card: AppStyles.card with these options; `outer` widens the room kept around it.
    void setCardStyle(const CardStyle& roles, PaletteColor border, QMargins outer = {});
    QMargins outerMargins() const { return m_outer; }
    void paintEvent(QPaintEvent*) override;

private:
    TapAction m_onTap;
    CardStyle m_roles;
    PaletteColor m_border;
    QMargins m_outer;
};

// The count in white bold on the danger colour; the whole count, no cap.
class APP_EXPORT CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(int count, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

// A shortcut card: icon, title and a one-line subtitle, centred, on a gold-bordered card; a
// count above 0 shows a badge over the top-right corner, reaching outside the card.
class APP_EXPORT FeatureCard : public DashCardButton {
    Q_OBJECT
public:
    FeatureCard(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                std::optional<int> count = std::nullopt, QWidget* parent = nullptr);
    // None without a badge.
    CountBadge* badge() const { return m_badge; }
    // The icon's size (28 unless set) and the subtitle's type size (10 unless set).
    void setIconPixelSize(int px);
    void setSubtitlePixelSize(int px);

protected:
    FeatureCard(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                PaletteColor border, std::optional<int> count, QWidget* parent);
    void resizeEvent(QResizeEvent*) override;

private:
    IconView* m_icon;
    DashText* m_subtitle;
    CountBadge* m_badge = nullptr;
};

// A FeatureCard with its own border colour whose width follows the window, not the parent.
class APP_EXPORT FeatureCardWide : public FeatureCard {
    Q_OBJECT
public:
    FeatureCardWide(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                    PaletteColor border, std::optional<int> count = std::nullopt, QWidget* parent = nullptr);
    // The card's width in a window this wide: (width - 34) / 2 within 140..200.
    static int cardWidthFor(int windowWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    void followWindow();
    QPointer<QWidget> m_window;
};

// A full-width notice: a bar and an icon in the colour, the title (with the count in a pill
// when above 0) over the message in the colour, and a chevron only when it can be tapped.
class APP_EXPORT AlertCard : public DashCardButton {
    Q_OBJECT
public:
    AlertCard(const QString& icon, const QString& title, const QString& message, PaletteColor color,
              std::optional<int> count = std::nullopt, TapAction onTap = {}, QWidget* parent = nullptr);
    QString message() const;
    PaletteColor color() const { return m_color; }
    // The count pill's text; empty without one.
    QString countText() const { return m_countText; }
    bool hasChevron() const { return m_chevron; }

private:
    PaletteColor m_color;
    QLabel* m_message;
    QString m_countText;
    bool m_chevron = false;
};

// One figure of a statistics strip: icon, value and label in a column. Icon and value take the
// colour (the text colour without one); an empty value takes no room. Named by its label,
// described by its value.
class APP_EXPORT StatValueItem : public QAbstractButton {
    Q_OBJECT
public:
    StatValueItem(const QString& value, const QString& label, const QString& icon,
                  std::optional<PaletteColor> color = std::nullopt, TapAction onTap = {}, QWidget* parent = nullptr);
    QString value() const;
    QString label() const { return m_label; }
    PaletteColor color() const { return m_color; }
    // The value's type size (16 unless set).
    void setValuePixelSize(int px);
    // The icon's size (26 unless set) and a colour of its own instead of the value's.
    void setIconPixelSize(int px);
    void setIconColor(PaletteColor color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_label;
    PaletteColor m_color;
    IconView* m_icon;
    DashText* m_value;
    TapAction m_onTap;
};

// The items side by side, each an equal share of the width, on a gold-bordered card.
class APP_EXPORT StatsRow : public Card {
    Q_OBJECT
public:
    explicit StatsRow(const QList<QWidget*>& items, QWidget* parent = nullptr);
};

// A slim full-width shortcut: icon, title and a chevron.
class APP_EXPORT SlimEntryRow : public DashCardButton {
    Q_OBJECT
public:
    SlimEntryRow(const QString& icon, const QString& title, TapAction onTap, QWidget* parent = nullptr);
};

// A gold-bordered card with an icon and title heading above its child.
class APP_EXPORT SectionCard : public Card {
    Q_OBJECT
public:
    SectionCard(const QString& icon, const QString& title, QWidget* child, QWidget* parent = nullptr);
};

// One cell of a dashboard table row: a text in its colour, or a pill (the text in the colour
// on a tint of it). A cell with a tap action opens something on a click.
struct APP_EXPORT DashCell {
    QString text;
    PaletteColor color = ColorRole::Text;
    int px = 12;
    int weight = QFont::Normal;
    bool pill = false;
    TapAction onTap;
};

// One row of a dashboard table, painted: cells of 12 px text side by side, cut with an
// ellipsis, a rule below; a header row is semibold in the secondary text colour on surface2.
// The cells share the width equally unless given stretch factors. A row with a tappable cell
// takes the focus; a click runs the action of the cell under it, Enter or Space the first one.
// Named by its cells' texts.
class APP_EXPORT DashTableRow : public QAbstractButton {
    Q_OBJECT
public:
    DashTableRow(const QStringList& cells, bool header = false, QWidget* parent = nullptr);
    // Cells with their column shares (see setStretch).
    DashTableRow(const QList<DashCell>& cells, const QList<int>& stretch, bool header = false,
                 QWidget* parent = nullptr);
    QStringList cells() const;
    const QList<DashCell>& cellItems() const { return m_cells; }
    bool isHeader() const { return m_header; }
    bool isTappable() const;
    // Each column's share of the width; a missing or non-positive factor counts as 1.
    void setStretch(const QList<int>& factors);
    QList<int> stretch() const { return m_stretch; }
    // Widths below which a column is not squeezed (the rest share what remains): give every
    // row of a table the same, so the columns stay aligned.
    void setMinimumWidths(const QList<int>& widths);
    // The width a cell's content takes uncut.
    static int contentWidth(const DashCell& cell);
    // The cell's box in the row; -1 where no cell lies.
    QRect cellRect(int column) const;
    int columnAt(const QPoint& pos) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    void runTap();

    QList<DashCell> m_cells;
    QList<int> m_stretch;
    QList<int> m_minimums;
    bool m_header;
    int m_tapColumn = -1; // the cell a click lands in; -1 for a key or an accessibility press
};

// A danger-coloured frame around its child whose opacity swings between 0.25 and 0.80
// (900 ms each way) for as long as the frame lives. A tick repaints the frame only.
class APP_EXPORT PulsingWarningBorder : public QWidget {
    Q_OBJECT
public:
    explicit PulsingWarningBorder(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }
    // 0.25 + 0.55 t.
    qreal borderOpacity() const;
    // The swing's curve, stepped by `frames()` (it is never started itself).
    QVariantAnimation* pulse() const { return m_pulse; }
    // Ticking while the frame is shown in the active window: a covered frame holds the pulse
    // where it is and goes on from there when shown again.
    InterfaceTimer* frames() const { return m_frames; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_child;
    QVariantAnimation* m_pulse;
    InterfaceTimer* m_frames;
};

// The driver's vehicles at a glance: the header, the first vehicle's row only (framed when
// its maintenance is due by hours), a link to all vehicles from two on, and the archive link.
class APP_EXPORT VehicleTable : public QWidget {
    Q_OBJECT
public:
    VehicleTable(const QList<Vehicle>& vehicles, std::function<void(const QString&)> navigate,
                 QWidget* parent = nullptr);

    static const QStringList& headers();
    // The six cells of a vehicle's row.
    static QStringList vehicleCells(const Vehicle& vehicle);
    // Hours left to maintenance, none when either figure is missing; due at 0 or less.
    static std::optional<double> hoursLeft(const Vehicle& vehicle);
    static bool isDueByHours(const Vehicle& vehicle);
    static QString statusLabel(const QString& status);

private:
    QWidget* vehicleRow(const Vehicle& vehicle);
};

// A painted link under a dashboard table: optional icon and text, right-aligned, or centred
// on a tinted band across the width.
class APP_EXPORT DashTableLink : public QAbstractButton {
    Q_OBJECT
public:
    DashTableLink(const QString& text, const QString& icon, int px, int weight, PaletteColor color, bool band,
                  QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    int m_px;
    int m_weight;
    PaletteColor m_color;
    bool m_band;
};


// ---- Frame of the management-side dashboards ----

// One shortcut card of a management-side dashboard; a tap pushes its route.
struct APP_EXPORT DashShortcut {
    QString icon;
    QString title;
    QString subtitle;
    QString route;
    std::optional<int> count; // a badge only above 0
};

// A count for a badge or pill: none unless above 0.
APP_EXPORT std::optional<int> dashCount(qint64 n);

// A shortcut card of a role's own dashboard, as its fixed table lists it: caption, second line,
// icon and the route it pushes.
struct RoleShortcut {
    const char16_t* title;
    const char16_t* subtitle;
    const char* icon;
    const char* route;
};

// A table entry as a card whose tap pushes its route through `push`.
APP_EXPORT FeatureCard* roleShortcutCard(const RoleShortcut& entry, const std::function<void(const QString&)>& push,
                                         QWidget* parent);
// A table's entries as gold wide cards flowing in one box named `objectName`.
APP_EXPORT QWidget* roleWideShortcuts(std::span<const RoleShortcut> table, const QString& objectName,
                                      const std::function<void(const QString&)>& push, QWidget* parent);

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
