#pragma once
// The chip that opens a date picker or a filter menu: an optional icon, the chosen value and a
// drop-down arrow on a rounded surface2 box. A chosen filter (`setChosen`) is tinted gold with a
// gold outline, label and close mark; a disabled chip draws its label in the secondary colour.
// Its accessible name is the value it shows, after its caption when it has one ("月份 2025-03").
#include "app_export.h"

#include <QPushButton>

class APP_EXPORT PickerChip : public QPushButton {
    Q_OBJECT
public:
    // No icon when `icon` is empty.
    PickerChip(const QString& icon, const QString& text, QWidget* parent = nullptr);
    void setChipText(const QString& text);
    // What the chosen value is ("月份"); a chip that shows its caption has no value yet.
    void setCaption(const QString& caption);
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int textLeft() const;
    void nameAfterValue();

    QString m_icon;
    QString m_caption;
    bool m_chosen = false;
};
