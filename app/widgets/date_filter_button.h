#pragma once
// A filter's date button: the caption (or the chosen date) after a calendar icon; with a date
// chosen the border turns to the accent colour. Its accessible name is the caption, followed
// by the date once one is chosen. An optional clear mark (a close icon at the right end, named
// "清除" and the caption) shows with a date and takes it away again.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QPushButton>
#include <optional>

class QAbstractButton;

class APP_EXPORT DateFilterButton : public QPushButton {
    Q_OBJECT
public:
    // accentIcon: a chosen date also turns the icon to the accent colour.
    DateFilterButton(const QString& caption, QWidget* parent = nullptr, bool accentIcon = false);
    void setDate(const std::optional<QString>& date);
    // The chosen date is written after the caption ("开始日期: 2026-08-01") instead of alone.
    void setCaptionShown(bool shown);
    std::optional<QString> date() const { return m_date; }
    QSize sizeHint() const override { return QSize(140, 40); }
    // The box's fill and corner radius (the surface colour and 8 unless set).
    void setBox(PaletteColor fill, qreal radius);
    // Adds the clear mark: a click on it sets no date and emits cleared().
    void enableClearMark();
    // Null until enableClearMark().
    QAbstractButton* clearMark() const { return m_clear; }

Q_SIGNALS:
    void cleared();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QString m_caption;
    std::optional<QString> m_date;
    bool m_accentIcon;
    bool m_captionShown = false;
    QAbstractButton* m_clear = nullptr;
    PaletteColor m_fill = ColorRole::Surface;
    qreal m_radius = 8;
};
