#pragma once
// The 46-high filled button at the foot of the scan pages: an icon and a label centred, or, while
// its work runs, a small busy ring in place of the icon.
#include "app_export.h"

#include <QPushButton>

class BusyIndicator;
class QLabel;

class APP_EXPORT BusyActionButton : public QPushButton {
    Q_OBJECT
public:
    // `ringName`: the busy ring's object name (tests look for it).
    BusyActionButton(const QString& objectName, const QString& ringName, QWidget* parent = nullptr);

    // The icon (by its AppIcons name) and the text; `busy` shows the ring instead of the icon.
    // The text is dimmed when the button cannot be pressed.
    void setContent(const QString& icon, const QString& text, bool busy, bool enabled);

    BusyIndicator* ring() const { return m_ring; }

private:
    BusyIndicator* m_ring;
    QLabel* m_icon;
    QLabel* m_text;
};
