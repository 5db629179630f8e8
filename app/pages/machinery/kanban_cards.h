#pragma once
// The kanban board's cards: the tinted card every piece sits on, the counters with their pulse
// dot, the donut card and the titled section block, plain or collapsible. Built from their
// inputs; they read the active palette when they paint.
#include "app_export.h"
#include "theme/app_styles.h"
#include "theme/color_constants.h"
#include "widgets/ui/painted_text.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QPushButton;
class QVariantAnimation;
class QVBoxLayout;
class DonutChart;
class FlowLayout;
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
