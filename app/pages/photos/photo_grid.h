#pragma once
// The photo history's grid: six columns of cards (picture above, two short lines below), one
// progress cell at the end while a further page loads. Pictures come through the grid's own
// loader from the media service (a copy on disk preferred), a few downloads at a time.
#include "app_export.h"
#include "models/photo_history.h"
#include "services/cancel_token.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QSet>
#include <QStringList>
#include <memory>

class MediaService;

class APP_EXPORT PhotoImageLoader : public QObject {
    Q_OBJECT
public:
    enum class Status { Loading, Ready, Failed };
    static constexpr int kParallel = 4;
    // Requests waiting beyond this many are forgotten, oldest first: they were asked for by
    // cells long scrolled away, and a cell shown again asks anew.
    static constexpr int kQueueLimit = 48;

    // media: the program's (AppContext::media(), with its disk cache); null: a service of the
    // loader's own, without one.
    explicit PhotoImageLoader(MediaService* media, QObject* parent = nullptr);
    ~PhotoImageLoader() override;

    // The picture at the absolute `url` scaled for `edge` pixels; asks for it when it is
    // neither held nor under way.
    Status request(const QString& url, int edge);
    QImage image(const QString& url) const;
    int running() const { return m_running; }

Q_SIGNALS:
    void finished(const QString& url);

private:
    void startNext();

    MediaService* m_media;
    MediaService* m_ownMedia = nullptr;
    CancelToken m_cancel; // fired when the loader goes
    QCache<QString, QImage> m_images; // cost: kilobytes
    QSet<QString> m_failed;
    QSet<QString> m_underWay;
    QStringList m_queue; // newest last: the cells on screen now
    QHash<QString, int> m_edges;
    int m_running = 0;
    std::shared_ptr<bool> m_alive;
};

class APP_EXPORT PhotoGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PhotoGridModel(QObject* parent = nullptr);

    void setItems(const QList<PhotoItem>& items);
    void appendItems(const QList<PhotoItem>& items);
    const QList<PhotoItem>& items() const { return m_items; }
    // One more row at the end while a further page loads.
    void setLoadingMore(bool loading);
    bool isLoadingMore() const { return m_loadingMore; }
    bool isProgressRow(int row) const { return m_loadingMore && row == m_items.size(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display and accessible text: the two lines of the card.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<PhotoItem> m_items;
    bool m_loadingMore = false;
};

class APP_EXPORT PhotoGridView : public QListView {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;
    static constexpr int kGap = 4;
    static constexpr double kWidthPerHeight = 0.72;
    // A scroll that stops this close to the end asks for more.
    static constexpr int kEndDistance = 200;

    PhotoGridView(PhotoImageLoader* loader, QWidget* parent = nullptr);

    PhotoGridModel* photoModel() const { return m_model; }
    PhotoImageLoader* loader() const { return m_loader; }
    // The card's size (without the gaps around it).
    QSize cellSize() const { return m_cell; }
    // Whether the shown part ends within kEndDistance of the content's end.
    bool nearEnd() const;

Q_SIGNALS:
    void tapped(int row);
    // A scroll came to rest near the end.
    void reachedEnd();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void updateCellSize();
    void scrollSettled();
    void placeProgress();

    PhotoGridModel* m_model;
    PhotoImageLoader* m_loader;
    QSize m_cell{100, 139};
};
