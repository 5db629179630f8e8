#pragma once
// Two small pieces of the repair pages: a three-line order card that opens the order's detail
// page, and the 60-pixel photo square of the detail page that opens the photo viewer.
#include "app_export.h"
#include "models/repair_order.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/card.h"
#include "widgets/ui/pressable.h"

#include <QStringList>
#include <QWidget>

class Router;

// One order in three short lines with `trailing` (e.g. an accept chip, which handles its own
// clicks) at the right end. A click elsewhere on the card pushes "/repair/detail/<id>".
class APP_EXPORT CompactOrderCard : public Card, public Pressable {
    Q_OBJECT
public:
    CompactOrderCard(const RepairOrder& order, QWidget* trailing, Router* router, QWidget* parent = nullptr);

    const RepairOrder& order() const { return m_order; }
    // The location a click opens.
    QString detailLocation() const;
    void press() override { open(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void open();

    RepairOrder m_order;
    Router* m_router;
    bool m_pressed = false;
};

// A server photo drawn 60 by 60, cropped to fill, corners r4. A photo that cannot be loaded
// shows the broken-image square on surface2. A click opens the viewer over `urls` (the photo's
// group) at `index`, clamped into the group.
class APP_EXPORT PhotoThumbnail : public MediaThumbnail {
    Q_OBJECT
public:
    PhotoThumbnail(const QString& url, const QStringList& urls, int index, MediaServices services,
                   int size = 60, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
