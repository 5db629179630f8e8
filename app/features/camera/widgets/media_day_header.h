#pragma once
// The label of a day above its tiles: the label, a gap of 10 and a thin rule filling the rest,
// 14 from either side, `top` above and 8 below. Drawn by the media grid's delegate.
#include "app_export.h"

#include <QRect>
#include <QString>

class QPainter;
struct ColorScheme;

class APP_EXPORT MediaDayHeader {
public:
    static constexpr int kFirstTop = 10;
    static constexpr int kTop = 18;
    static constexpr int kBottom = 8;
    static constexpr int kSide = 14;
    static constexpr int kGap = 10;

    MediaDayHeader(QString label, int top) : m_label(std::move(label)), m_top(top) {}
    const QString& label() const { return m_label; }
    int top() const { return m_top; }

    // Top, the label's line and the space below.
    int height() const;
    void paint(QPainter& painter, const QRect& rect, const ColorScheme& scheme) const;

private:
    QString m_label;
    int m_top;
};
