#pragma once
// The chip that opens a date picker: an optional icon, the chosen month or year and a
// drop-down arrow on a rounded surface2 box.
#include "app_export.h"

#include <QPushButton>

class APP_EXPORT PickerChip : public QPushButton {
    Q_OBJECT
public:
    // No icon when `icon` is empty.
    PickerChip(const QString& icon, const QString& text, QWidget* parent = nullptr);
    void setChipText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int textLeft() const;

    QString m_icon;
};
