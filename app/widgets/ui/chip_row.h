#pragma once
// A wrapping row of single-choice chips ("全部", "待审批" ...). One chip is selected at a time;
// the user selecting another emits currentChanged.
#include "app_export.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class FlowLayout;

// One chip: a checkable button styled by the "chip" property; reads as a radio button.
class APP_EXPORT ChipButton : public QPushButton {
    Q_OBJECT
public:
    explicit ChipButton(const QString& text, QWidget* parent = nullptr);
};

class APP_EXPORT ChipRow : public QWidget {
    Q_OBJECT
public:
    explicit ChipRow(const QStringList& labels = {}, QWidget* parent = nullptr);

    void setLabels(const QStringList& labels); // keeps the index when still in range, else 0
    QStringList labels() const { return m_labels; }
    int currentIndex() const;
    QString currentLabel() const;
    // Selects without emitting currentChanged (the page sets what it already knows).
    void setCurrentIndex(int index);
    QPushButton* chip(int index) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void currentChanged(int index);

private:
    QStringList m_labels;
    QButtonGroup* m_group;
    FlowLayout* m_flow;
};
