#pragma once
// The photos and videos of a daily check: a card with the count caption, an 80 px tile per
// item (a photo opens the viewer on all photos, each tile can be removed) and the "相册" tile
// while fewer than six are attached. Picked media are uploaded by the picker, or kept as
// "local://" copies while offline.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class AppContext;
class FlowLayout;
class QLabel;

class APP_EXPORT CheckMediaSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxMedia = 6;

    // `addTileSize`: the edge of the "相册" tile (the thumbnails stay 80).
    CheckMediaSection(AppContext& app, QWidget* parent = nullptr, int addTileSize = 80);

    const QStringList& photos() const { return m_photos; }
    const QStringList& videos() const { return m_videos; }
    // Without changed(): a restored draft.
    void setMedia(const QStringList& photos, const QStringList& videos);
    // The form whose keyboard order follows the tiles as they come and go.
    void setTabRoot(QWidget* form) { m_tabRoot = form; }
    // The "相册" tile: takes the focus from the form, then opens the gallery with the room left.
    QCoro::Task<void> addMedia();

Q_SIGNALS:
    // The driver added or removed an item.
    void changed();

private:
    void render();

    AppContext& m_app;
    QStringList m_photos;
    QStringList m_videos;
    QLabel* m_caption;
    QWidget* m_row;
    FlowLayout* m_flow;
    QWidget* m_addTile;
    QWidget* m_tabRoot = nullptr;
};
