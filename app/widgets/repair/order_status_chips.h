#pragma once
// The status chips over a repair order list: one chip per status group, in one line that
// scrolls sideways. The selected chip is filled with the accent colour.
#include "app_export.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <optional>

class QButtonGroup;
class QPushButton;

struct StatusChip {
    QString label;
    std::optional<QString> value; // codes joined by commas; none: every status
};

// The own-orders (and all-orders) chips, and the shop's.
APP_EXPORT const QList<StatusChip>& ownOrderStatusChips();
APP_EXPORT const QList<StatusChip>& shopOrderStatusChips();

class APP_EXPORT OrderStatusChips : public QScrollArea {
    Q_OBJECT
public:
    explicit OrderStatusChips(const QList<StatusChip>& chips, QWidget* parent = nullptr);

    std::optional<QString> selectedValue() const;
    // Selects the chip of `value` without emitting chipTapped.
    void setSelectedValue(const std::optional<QString>& value);
    QPushButton* chip(int index) const;
    QPushButton* chip(const QString& label) const;
    const QList<StatusChip>& chips() const { return m_chips; }

Q_SIGNALS:
    // Every tap, the selected chip's included.
    void chipTapped(std::optional<QString> value);

private:
    QList<StatusChip> m_chips;
    QButtonGroup* m_group;
};
