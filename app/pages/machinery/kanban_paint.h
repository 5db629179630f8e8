/*
 * Keeps small drawing helpers and two indicator widgets in a header. Each widget holds a
 * PaletteColor and resolves it inside paintEvent, so the shade is looked up again at each repaint;
 * the alpha helper then thins the resolved colour for faint fills and outlines. The free functions
 * are inline so that several sources can include them without duplicate definitions.
 */
#pragma once
// Painting pieces the kanban widgets share (kanban_cards, kanban_entries, kanban_analysis_parts);
// only their .cpp files include this.
#include "theme/app_theme.h"
#include "theme/color_constants.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QWidget>

inline QColor kanbanAlpha(QColor c, double alpha)
{
    // Multiplies the alpha the colour already has instead of replacing it: 0.6 scaled by 0.5 gives
    // 0.3.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

inline void paintKanbanRoundRect(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, const QPen& pen)
{
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// A small rounded pill with a dot in its colour and the label.
class KanbanDotPill : public QWidget {
public:
    KanbanDotPill(const QString& label, PaletteColor color, QWidget* parent = nullptr)
        : QWidget(parent), m_label(label), m_color(color)
    {
        setAccessibleName(label);
    }
    QSize sizeHint() const override
    {
        // The 26 is the 19 px before the text, 4 px of slack in the text box and 3 px after it; it
        // must follow the numbers in paintEvent.
        return {QFontMetrics(appFont(11)).horizontalAdvance(m_label) + 26, 22};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = m_color.resolve();
        paintKanbanRoundRect(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                             kanbanAlpha(c, 0.10), QPen(kanbanAlpha(c, 0.25), 1));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(11, height() / 2.0), 3.5, 3.5);
        p.setPen(AppColors::text2());
        p.setFont(appFont(11));
        p.drawText(QRectF(19, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }

private:
    QString m_label;
    PaletteColor m_color;
};

// A short vertical bar in a colour.
class KanbanStatusBar : public QWidget {
public:
    KanbanStatusBar(PaletteColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color)
    {
        setFixedSize(4, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color.resolve());
        p.drawRoundedRect(rect(), 2, 2);
    }

private:
    PaletteColor m_color;
};
