#pragma once
// A wrapping row of single-choice chips ("全部", "待审批" ...). At most one chip is selected;
// the user selecting another emits currentChanged.
#include "app_export.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class FlowLayout;

// How a selected chip looks: accent border and accent text on a faint accent fill, or filled
// with the accent colour.
enum class ChipStyle { Accent, Filled };

// One chip: a checkable button styled by the "chip" property; reads as a radio button.
class APP_EXPORT ChipButton : public QPushButton {
    Q_OBJECT
public:
    explicit ChipButton(const QString& text, QWidget* parent = nullptr, ChipStyle style = ChipStyle::Accent);
};

// Options of a row of chips (the status chips start from {ChipStyle::Filled}).
struct ChipOptions {
    ChipStyle style = ChipStyle::Accent;
    bool startEmpty = false; // no chip selected until one is tapped or set
};

class APP_EXPORT ChipRow : public QWidget {
    Q_OBJECT
public:
    explicit ChipRow(const QStringList& labels = {}, QWidget* parent = nullptr, ChipOptions options = {});

    // Keeps the index when still in range, else selects the first chip (none when the row
    // starts empty).
    void setLabels(const QStringList& labels);
    QStringList labels() const { return m_labels; }
    // -1 while no chip is selected.
    int currentIndex() const;
    QString currentLabel() const;
    // Selects without emitting currentChanged (the page sets what it already knows); -1
    // selects none.
    void setCurrentIndex(int index);
    QPushButton* chip(int index) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void currentChanged(int index);

private:
    ChipOptions m_options;
    QStringList m_labels;
    QButtonGroup* m_group;
    FlowLayout* m_flow;
};
