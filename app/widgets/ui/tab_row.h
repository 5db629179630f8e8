#pragma once
// A row of page tabs sharing the width: the labels in the secondary text colour, the chosen one
// gold with a gold line under it. Each tab is a button of its own (an objectName for tests and
// snapshots); Tab reaches the chosen one and the arrow keys move between them, and screen
// readers meet them as page tabs.
#include "app_export.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>

class QButtonGroup;

class APP_EXPORT TabButton : public QPushButton {
    Q_OBJECT
public:
    explicit TabButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

class APP_EXPORT TabRow : public QWidget {
    Q_OBJECT
public:
    explicit TabRow(const QStringList& labels, QWidget* parent = nullptr);

    int currentIndex() const;
    // Chooses without emitting currentChanged.
    void setCurrentIndex(int index);
    TabButton* tab(int index) const;
    int count() const;

Q_SIGNALS:
    // The user chose another tab.
    void currentChanged(int index);

private:
    QButtonGroup* m_group;
};
