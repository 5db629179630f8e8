#pragma once
// One vehicle's archive, read-only: its exterior photos, a table of its master data with the
// state of its maintenance schedule, and buttons to edit it, open the maintenance board or go
// back.
#include "app_export.h"
#include "theme/app_palette.h"
#include "navigation/router.h"
#include "models/vehicle_archive.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

class AsyncView;
class MediaService;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

// One line of the info table: the label, the value and an optional text right after it.
struct APP_EXPORT ArchiveInfoRow {
    QString label;
    QString value;
    std::optional<ColorRole> valueColor; // none: the text colour
    QString extraText;
    std::optional<ColorRole> extraColor;

    bool operator==(const ArchiveInfoRow&) const = default;
};

// The exterior photos one at a time on black, fitted inside the box and faded in; with two or
// more photos round arrows page through them (wrapping around) and dots show where one is.
// Without photos a grey box says so.
class APP_EXPORT ArchivePhotoCarousel : public QWidget {
    Q_OBJECT
public:
    // media: where the photos come from (null: a media service of the box's own).
    explicit ArchivePhotoCarousel(MediaService* media, QWidget* parent = nullptr);
    ~ArchivePhotoCarousel() override;

    // Stored paths; the shown photo stays unless the list got too short for it.
    void setPhotos(const QStringList& paths);
    const QStringList& urls() const { return m_urls; }
    int index() const { return m_index; }
    // Loaded, failed (shown as a broken image) or still loading.
    bool isLoaded(int i) const;
    bool isBroken(int i) const;
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    qreal fade() const { return m_fade; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void setIndex(int index);
    void loadPhoto(const QString& url);
    void placeArrows();

    MediaService* m_media;
    MediaService* m_ownMedia = nullptr; // when no service was given
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QStringList m_urls;
    int m_index = 0;
    QHash<QString, QImage> m_images;
    QSet<QString> m_broken;
    QSet<QString> m_requested;
    qreal m_fade = 1;
    QVariantAnimation* m_fadeAnimation;
    QToolButton* m_previous;
    QToolButton* m_next;
};

class APP_EXPORT ArchiveDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveDetailPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The rows of the info table, in order (the clock decides the days left of a date schedule).
    static QList<ArchiveInfoRow> infoRows(const VehicleArchive& archive);
    // The state of an hours schedule: "未设置", "保养过期", "正常" or "即将保养".
    static QString hoursState(const VehicleArchive& archive);
    static ColorRole statusColor(const QString& state);

    AsyncView* view() const { return m_view; }
    ArchivePhotoCarousel* carousel() const { return m_carousel; }
    // The rows on screen; empty while no archive is shown.
    const QList<ArchiveInfoRow>& shownRows() const { return m_rows; }
    // The action buttons' texts on screen, in order.
    QStringList buttonTexts() const;

private:
    void render();
    void renderTable(const VehicleArchive& archive);
    void renderButtons(const VehicleArchive& archive);

    PageContext m_ctx;
    QString m_plateNumber;
    AsyncView* m_view;
    ArchivePhotoCarousel* m_carousel;
    QWidget* m_table;
    QVBoxLayout* m_tableRows;
    QWidget* m_buttons;
    QList<ArchiveInfoRow> m_rows;
};
