#pragma once
// Where a page can be pulled to refresh on a phone, the desktop page has a refresh button in
// its header and F5, both running the same refresh.
#include "app_export.h"

#include "theme/color_constants.h"

#include <QPointer>
#include <QToolButton>
#include <functional>
#include <optional>

class APP_EXPORT RefreshButton : public QToolButton {
    Q_OBJECT
public:
    // `page` gets F5 (active while the page is shown and no dialog covers it); the button
    // belongs to `page` until the caller puts it into its header layout.
    RefreshButton(QWidget* page, std::function<void()> refresh);
    // The icon's colour (secondary text unless set); read at every paint.
    void setIconColor(PaletteColor color) { m_iconColor = color; update(); }
    // Runs the refresh as the button and F5 do.
    void trigger();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // F5: the refresh of the topmost shown layer that has one, if it is this window's top entry
    // or no entry is open.
    void triggerTopmost();

    QPointer<QWidget> m_page;
    std::function<void()> m_refresh;
    std::optional<PaletteColor> m_iconColor;
};
