#pragma once
// The "拼图汇报" branch of the camera section: pick a layout and the photos (or one video) for
// its cells, type the title, reporter and note, watch the miniature, and generate the collage;
// an earlier collage reopens from its recipe and is made again over its old file.
#include "app_export.h"
#include "widgets/ui/pressable.h"
#include "navigation/router.h"
#include "features/camera/models/collage.h"
#include "features/camera/models/media_item.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ChipRow;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class CollagePreviewCard;

// One cell of the miniature the user can tap: the next empty cell or a filled one.
class APP_EXPORT CollageCellSlot : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { Filled, NextEmpty, Idle };
    CollageCellSlot(int index, QWidget* parent);
    int index() const { return m_index; }
    State state() const { return m_state; }
    void setState(State state);
    void setRadius(double radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_index;
    State m_state = State::Idle;
    double m_radius = 3;
};

// The miniature: the collage painted at its aspect, 150 wide, with the cell slots over it.
class APP_EXPORT CollagePreviewCard : public QWidget, public Pressable {
    Q_OBJECT
public:
    void press() override { Q_EMIT previewRequested(); }
    static constexpr int kWidth = 150;
    static constexpr int kRadius = 16;
    explicit CollagePreviewCard(QWidget* parent = nullptr);
    // `onCell` none: the slots are gone (while busy).
    void setContent(const CollageSpec& spec, const QImage& logo, int filled, std::function<void(int)> onCell);
    const CollageSpec& spec() const { return m_spec; }
    QList<CollageCellSlot*> slots() const { return m_slots; }
    QSize sizeHint() const override;

Q_SIGNALS:
    // A tap anywhere but on a live slot.
    void previewRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeSlots();

    CollageSpec m_spec;
    QImage m_logo;
    int m_filled = 0;
    std::function<void(int)> m_onCell;
    QList<CollageCellSlot*> m_slots;
};

class APP_EXPORT CollagePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewDecodeWidth = 600;
    static constexpr int kTitleMax = 30;
    static constexpr int kReporterMax = 12;
    static constexpr int kNoteMax = 300;
    static QString noDraftText() { return QStringLiteral("这张拼图没有可编辑的配方（可能是旧版本生成的）"); }
    static QString openedText() { return QStringLiteral("已打开，改完点生成会覆盖原来那张"); }
    static QString imageFooter() { return QStringLiteral("生成的图会存进「我的照片」。"); }
    static QString videoFooter()
    {
        return QStringLiteral("含视频 → 会生成一段 MP4（可能要等十几秒到一分钟）。\n存进「我的照片」，发给别人点开就能播。");
    }
    // An error message's background: the camera screens' fixed red.
    static QColor errorColour();

    // How the page asks for items (the photo picker; tests answer in its place).
    using Picker = std::function<QCoro::Task<std::optional<QList<MediaItem>>>(int max, QList<AlbumSource> sources)>;

    explicit CollagePage(const PageContext& ctx, QWidget* parent = nullptr);
    ~CollagePage() override;
    void setPicker(Picker picker) { m_picker = std::move(picker); }

    CollageLayout layout() const { return m_layout; }
    const QList<MediaItem>& items() const { return m_items; }
    const QList<QImage>& photos() const { return m_photos; }
    int missing() const { return collageLayoutCells(m_layout) - int(m_items.size()); }
    int videoIndex() const;
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& editing() const { return m_editing; }
    // Layout, texts as they stand and the current photos (empty cells until they match).
    CollageSpec currentSpec() const;
    static double aspectOf(const CollageSpec& spec, const QImage& logo);

    void setLayout(CollageLayout layout);
    QCoro::Task<void> pick();
    QCoro::Task<void> tapCell(int index);
    QCoro::Task<void> openExisting();
    void stopEditing();
    QCoro::Task<void> generate();
    void openFullPreview();
    // Completes when the photos of the current items are decoded and shown.
    QCoro::Task<void> rebuildPhotos();

    CollagePreviewCard* preview() const { return m_preview; }
    QLabel* stateLine() const { return m_stateLine; }
    QLabel* hint() const { return m_hint; }
    QLabel* footer() const { return m_footer; }
    QPushButton* pickButton() const { return m_pickButton; }
    QPushButton* openButton() const { return m_openButton; }
    QPushButton* newButton() const { return m_newButton; }
    QPushButton* generateButton() const { return m_generateButton; }
    ChipRow* chips() const { return m_chips; }
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* reporterField() const { return m_reporter; }
    QPlainTextEdit* noteField() const { return m_note; }

private:
    QCoro::Task<void> boot();
    void refresh();
    void toast(const QString& text, bool action, bool error);

    PageContext m_ctx;
    Picker m_picker;
    CollageLayout m_layout = CollageLayout::Grid4;
    QList<MediaItem> m_items;
    QList<QImage> m_photos;
    QImage m_logo;
    bool m_busy = false;
    std::optional<QString> m_editing;
    int m_decodeRound = 0;
    std::shared_ptr<bool> m_alive;

    CollagePreviewCard* m_preview;
    QLabel* m_stateLine;
    QPushButton* m_pickButton;
    QPushButton* m_openButton;
    QLabel* m_hint;
    QPushButton* m_newButton;
    ChipRow* m_chips;
    QLineEdit* m_title;
    QLineEdit* m_reporter;
    QPlainTextEdit* m_note;
    QLabel* m_noteCounter;
    QPushButton* m_generateButton;
    QLabel* m_footer;
};

// The "/camera/collage" branch page.
APP_EXPORT QWidget* collagePage(const PageContext& context);
