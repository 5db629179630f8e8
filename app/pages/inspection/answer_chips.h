#pragma once
// The check forms' answer chips: at most one chosen, and tapping the chosen one clears it
// again (a single-choice row would keep it). A chosen chip takes its own tone: "是" in the
// success colour, "否" in danger, anything else in gold.
#include "app_export.h"

#include <QList>
#include <QString>
#include <QWidget>

class FlowLayout;
class QPushButton;

class APP_EXPORT AnswerChips : public QWidget {
    Q_OBJECT
public:
    // `name` starts every chip's accessible name ("<name> 是").
    AnswerChips(const QString& name, const QStringList& values, QWidget* parent = nullptr);

    // The chosen value; empty while none is.
    QString value() const { return m_value; }
    // Without tapped(); a value not offered chooses none.
    void setValue(const QString& value);
    int count() const { return int(m_chips.size()); }
    QPushButton* chip(int index) const { return m_chips.value(index); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The driver tapped a chip; `value` is the answer now held ("" when cleared).
    void tapped(const QString& value);

private:
    void showValue();

    QStringList m_values;
    QList<QPushButton*> m_chips;
    QString m_value;
    FlowLayout* m_flow;
};

// A question on the left, "是" and "否" on the right.
class APP_EXPORT YesNoRow : public QWidget {
    Q_OBJECT
public:
    YesNoRow(const QString& question, QWidget* parent = nullptr);
    AnswerChips* chips() const { return m_chips; }
    QString value() const;

private:
    AnswerChips* m_chips;
};
