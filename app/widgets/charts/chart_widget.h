#pragma once
// What every painted chart tells a screen reader: its title, and one item per label with the
// value shown for it. Charts derive from ChartWidget; the accessible interface reads these.
#include "app_export.h"

#include <QWidget>

class APP_EXPORT ChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget* parent = nullptr);

    virtual QString chartTitle() const = 0;
    virtual int itemCount() const = 0;
    virtual QString itemLabel(int index) const = 0;
    virtual QString itemValue(int index) const = 0;
};
