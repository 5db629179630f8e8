#pragma once
// A card that opens something when tapped: a click on it, or Enter or Space while it has the
// focus (Tab reaches it), or a screen reader's Press. A list of such cards opens one record each.
#include "app_export.h"
#include "widgets/ui/card.h"
#include "widgets/ui/pressable.h"

#include <functional>

class APP_EXPORT TapCard : public Card, public Pressable {
    Q_OBJECT
public:
    TapCard(const Style& style, std::function<void()> open, QWidget* parent = nullptr);

    void press() override;
    bool canPress() const override { return bool(m_open); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void()> m_open;
    bool m_pressed = false;
};
