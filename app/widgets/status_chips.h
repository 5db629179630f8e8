#pragma once
// The status chips over a status-filtered list: one chip per status group, in one line that
// scrolls sideways. By default the selected chip is filled with the accent colour and the chip
// whose value is none ("全部") starts selected.
#include "app_export.h"
#include "widgets/ui/chip_row.h"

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

class APP_EXPORT StatusChips : public QScrollArea {
    Q_OBJECT
public:
    explicit StatusChips(const QList<StatusChip>& chips, QWidget* parent = nullptr,
                         ChipOptions options = {ChipStyle::Filled});

    // None also while no chip is selected (selectedIndex() is then -1).
    std::optional<QString> selectedValue() const;
    int selectedIndex() const;
    // Selects the chip of `value` without emitting chipTapped; a value no chip has selects none.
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
