#pragma once
// A card that opens something when tapped: a click on it, or Enter or Space while it has the
// focus (Tab reaches it). A list of such cards opens one record each.
#include "app_export.h"
#include "widgets/ui/card.h"

#include <functional>

class APP_EXPORT TapCard : public Card {
    Q_OBJECT
public:
    TapCard(const Style& style, std::function<void()> open, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void()> m_open;
    bool m_pressed = false;
};
