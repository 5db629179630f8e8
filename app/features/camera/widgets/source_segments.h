#pragma once
// The segmented switch between album sources under a camera page's title: one segment per
// source, labelled with the source's label, the current one filled, no check mark.
#include "app_export.h"
#include "features/camera/models/media_item.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class APP_EXPORT SourceSegment : public QAbstractButton {
    Q_OBJECT
public:
    SourceSegment(AlbumSource source, QWidget* parent = nullptr);
    AlbumSource source() const { return m_source; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AlbumSource m_source;
};

class APP_EXPORT SourceSegments : public QWidget {
    Q_OBJECT
public:
    SourceSegments(const QList<AlbumSource>& sources, QWidget* parent = nullptr);
    // Marks `source` as current without emitting chosen.
    void setCurrent(AlbumSource source);
    AlbumSource current() const { return m_current; }
    SourceSegment* segment(AlbumSource source) const;

Q_SIGNALS:
    // The user chose a segment other than the current one.
    void chosen(AlbumSource source);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<SourceSegment*> m_segments;
    AlbumSource m_current = AlbumSource::App;
};
