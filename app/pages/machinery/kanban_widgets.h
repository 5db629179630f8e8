#pragma once
// The display pieces of the dispatch board and its analysis: the tinted card, counters,
// pulse dot, donut card, titled section block, the entries of busy, idle, repairing and
// on-leave vehicles and drivers, the pending application, and the analysis's bar list, trend
// card, rank row and collapsible section. Built from their inputs; they read the active
// palette when they paint. Only busy and pending entries react to taps.
#include "app_export.h"
#include "theme/app_styles.h"
#include "theme/color_constants.h"
#include "models/application_analysis.h"
#include "models/machinery.h"
#include "widgets/ui/painted_text.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;
class BarTrack;
class DonutChart;
class FlowLayout;
class LineChart;
class Router;
class ValueUnitText;

// ---- card decoration ----

// Flat surface on a light palette; on a dark one a faint wash of the accent fading further.
APP_EXPORT DiagonalGradient cardBgGrad(const QColor& accent);
// Every kanban card: cardBgGrad over the surface, a faint border and glow in the accent.
APP_EXPORT BoxDecoration kanbanCardDecoration(const QColor& accent);

// A card decorated with kanbanCardDecoration of its accent; children go into body().
class APP_EXPORT KanbanCard : public QWidget {
    Q_OBJECT
public:
    explicit KanbanCard(PaletteColor accent, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }
    void setAccent(PaletteColor accent);
    PaletteColor accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent*) override;
    QRectF boxRect() const;

private:
    PaletteColor m_accent;
    QVBoxLayout* m_body;
};

// ---- counters ----

// A filled circle whose opacity (0.35 + 0.65 t) and glow (0.5 t) follow an animation's value t.
class APP_EXPORT KanbanPulseDot : public QWidget {
    Q_OBJECT
public:
    KanbanPulseDot(QVariantAnimation* animation, PaletteColor color, int size, QWidget* parent = nullptr);
    double value() const { return m_t; }
    void setValue(double t);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_color;
    int m_size;
    double m_t = 1;
};

class APP_EXPORT KanbanStatCard : public KanbanCard {
    Q_OBJECT
public:
    KanbanStatCard(const QString& icon, const QString& value, const QString& unit, const QString& label,
                   PaletteColor color, bool highlighted = false, QVariantAnimation* pulse = nullptr,
                   QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString valueText() const;
    // danger when highlighted
    PaletteColor effectiveColor() const { return accent(); }
    bool hasPulseDot() const { return m_dot != nullptr; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ValueUnitText* m_value;
    QString m_unit;
    KanbanPulseDot* m_dot = nullptr;
};

// ---- donut ----

struct KanbanDonutSection {
    QString label;
    qint64 value = 0;
    PaletteColor color;
};

// "67%": whole percent, halves away from zero.
APP_EXPORT QString kanbanPercentText(double percentage);

class APP_EXPORT KanbanDonutCard : public KanbanCard {
    Q_OBJECT
public:
    KanbanDonutCard(const QString& title, const QList<KanbanDonutSection>& slices, qint64 total, double percentage,
                    PaletteColor color, QWidget* parent = nullptr);
    // New figures in place: the ring moves to them over 600 ms.
    void setData(const QList<KanbanDonutSection>& slices, qint64 total, double percentage);
    DonutChart* chart() const { return m_chart; }
    QStringList legendTexts() const; // "空闲 3", one per slice

private:
    DonutChart* m_chart;
    QWidget* m_legend;
    FlowLayout* m_legendFlow;
};

// ---- section block ----

class APP_EXPORT KanbanSectionBlock : public KanbanCard {
    Q_OBJECT
public:
    KanbanSectionBlock(const QString& title, qint64 count, PaletteColor color, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    void setCount(qint64 count);
    QString countText() const;
    // Replaces the children (they become the block's); none shows "暂无".
    void setChildren(const QList<QWidget*>& children);
    QList<QWidget*> entryWidgets() const { return m_children; }
    bool showsEmptyText() const;

private:
    QString m_title;
    PaintedText* m_count;
    QVBoxLayout* m_entries;
    QWidget* m_empty;
    QList<QWidget*> m_children;
};

// ---- entries ----

// A busy entry's card: icon badge, title over subtitle, the tag "忙碌", a chevron; the whole
// card is one button.
class APP_EXPORT KanbanEntryShell : public QAbstractButton {
    Q_OBJECT
public:
    KanbanEntryShell(QWidget* parent = nullptr);
    QString subtitle() const;

protected:
    // Builds the row; the title is `bold` followed by `small` in secondary type.
    void build(const QString& icon, PaletteColor color, const QString& bold, const QString& small,
               const QString& subtitle, std::function<void()> onTap);
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_color;
    PaintedText* m_subtitle = nullptr;
};

// "驾驶员 <name>  ·  地点 <place>  ·  <purpose>" and "车辆 <plate>  ·  ...", "—" for a missing name.
APP_EXPORT QString kanbanBusyVehicleSubtitle(const KanbanTask& task);
APP_EXPORT QString kanbanBusyDriverSubtitle(const KanbanTask& task);

// Nothing at all (zero size) for a vehicle or driver without a current task.
class APP_EXPORT KanbanBusyVehicleEntry : public KanbanEntryShell {
    Q_OBJECT
public:
    KanbanBusyVehicleEntry(const KanbanVehicle& vehicle, Router* router, QWidget* parent = nullptr);
};

class APP_EXPORT KanbanBusyDriverEntry : public KanbanEntryShell {
    Q_OBJECT
public:
    KanbanBusyDriverEntry(const KanbanDriver& driver, Router* router, QWidget* parent = nullptr);
};

// The avatar's gradient row (code-unit sum modulo 4) and letter ("?" for an empty name).
APP_EXPORT int nameAvatarRow(const QString& name);
APP_EXPORT QString nameAvatarLetter(const QString& name);

class APP_EXPORT NameAvatar : public QWidget {
    Q_OBJECT
public:
    explicit NameAvatar(const QString& name, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
};

// A faint row card: leading piece, title over subtitle, a pill with a dot. No taps.
class APP_EXPORT KanbanIdleRow : public QWidget {
    Q_OBJECT
public:
    KanbanIdleRow(QWidget* leading, const QString& title, const QString& subtitle, const QString& pill,
                  PaletteColor pillColor, QWidget* parent = nullptr);
    QString subtitle() const { return m_subtitle; }
    QString pill() const { return m_pill; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_subtitle;
    QString m_pill;
};

class APP_EXPORT KanbanIdleVehicleEntry : public KanbanIdleRow {
    Q_OBJECT
public:
    explicit KanbanIdleVehicleEntry(const KanbanVehicle& vehicle, QWidget* parent = nullptr);
};

class APP_EXPORT KanbanIdleDriverEntry : public KanbanIdleRow {
    Q_OBJECT
public:
    explicit KanbanIdleDriverEntry(const KanbanDriver& driver, QWidget* parent = nullptr);
};

// Two columns of warning pills with a wrench; nothing for no texts.
class APP_EXPORT KanbanRepairingRow : public QWidget {
    Q_OBJECT
public:
    explicit KanbanRepairingRow(const QStringList& texts, QWidget* parent = nullptr);
};

// Small info-coloured texts flowing in lines; nothing for no texts.
class APP_EXPORT KanbanLeaveRow : public QWidget {
    Q_OBJECT
public:
    explicit KanbanLeaveRow(const QStringList& texts, QWidget* parent = nullptr);
};

// An application awaiting assignment; the card and "指派" open its assignment.
class APP_EXPORT KanbanPendingEntry : public QAbstractButton {
    Q_OBJECT
public:
    KanbanPendingEntry(const MachineryApplication& application, Router* router, QWidget* parent = nullptr);
    QPushButton* assignButton() const { return m_assign; }
    PaletteColor urgencyColor() const { return m_urgencyColor; }
    PaletteColor borderColor() const { return m_border; }
    bool glows() const { return m_glow; }
    QString urgencyTag() const { return m_tag; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void styleAssign();

    PaletteColor m_urgencyColor;
    PaletteColor m_border;
    bool m_glow = false;
    QString m_tag;
    QPushButton* m_assign;
};

// ---- analysis pieces ----

struct KanbanBarItem {
    QString label;
    double value = 0;
    QString valueText;
    PaletteColor color;
};

class APP_EXPORT KanbanBarList : public QWidget {
    Q_OBJECT
public:
    explicit KanbanBarList(QWidget* parent = nullptr);
    void setItems(const QList<KanbanBarItem>& items);
    QList<BarTrack*> tracks() const;

private:
    QVBoxLayout* m_rows;
};

struct KanbanTrendLine {
    QString vehicleType;
    PaletteColor color;
    QList<QPointF> points;
};

struct KanbanTrendData {
    QString title;
    QList<KanbanTrendLine> lines;
    QStringList xLabels;
    double yMax = 1;
};

// The analysis colour cycle: #5A9E5F, #2980B9, gold, #E05555, #8E44AD, #D35400.
APP_EXPORT PaletteColor kanbanAnalysisColor(int position);
// Lines for the two types with the highest totals; y maximum the largest count, at least 1;
// "day" labels longer than four characters lose their first five.
APP_EXPORT KanbanTrendData buildKanbanTrend(const QList<TrendPoint>& trend, const QString& period);
// Every index below 9 labels, else every second.
APP_EXPORT QList<int> kanbanTrendLabelIndices(int labelCount);

class APP_EXPORT KanbanTrendCard : public KanbanCard {
    Q_OBJECT
public:
    explicit KanbanTrendCard(QWidget* parent = nullptr);
    void setData(const KanbanTrendData& data);
    LineChart* chart() const { return m_chart; }
    bool showsEmptyText() const;
    QStringList legendTexts() const;

private:
    PaintedText* m_title;
    LineChart* m_chart;
    QWidget* m_emptyText;
    QWidget* m_legend;
    FlowLayout* m_legendFlow;
};

struct KanbanRankEntryData {
    int rank = 1;
    QString title;
    std::optional<QString> subtitle;
    QString valueText;
    PaletteColor valueColor;
};

// "🥇", "🥈", "🥉", then the number.
APP_EXPORT QString kanbanRankText(int rank);

class APP_EXPORT KanbanRankEntry : public QWidget {
    Q_OBJECT
public:
    explicit KanbanRankEntry(const KanbanRankEntryData& data, QWidget* parent = nullptr);
    const KanbanRankEntryData& data() const { return m_data; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    KanbanRankEntryData m_data;
};

// A section block showing `limit` entries while collapsed, with a toggle row below it when
// there are more. The expanded flag stays while the section lives; entries are replaced in
// place.
class APP_EXPORT KanbanCollapsibleSection : public QWidget {
    Q_OBJECT
public:
    KanbanCollapsibleSection(const QString& title, PaletteColor color, int limit, QWidget* parent = nullptr);
    QString title() const;
    // The section takes the entries; the count is their number unless given.
    void setEntries(const QList<QWidget*>& entries, std::optional<qint64> count = std::nullopt);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    int shownEntryCount() const;
    QList<QWidget*> entries() const { return m_entries; }
    QPushButton* toggle() const { return m_toggle; }
    KanbanSectionBlock* block() const { return m_block; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();

    KanbanSectionBlock* m_block;
    QPushButton* m_toggle;
    QList<QWidget*> m_entries;
    PaletteColor m_color;
    int m_limit;
    bool m_expanded = false;
};

// The four work rankings of the month, in their order, each only when an entry passes.
struct KanbanRankSection {
    QString title;
    PaletteColor color;
    QList<KanbanRankEntryData> entries;
};
APP_EXPORT QList<KanbanRankSection> kanbanWorkRankSections(const KanbanWorkRank& ranks);
