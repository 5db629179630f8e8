#pragma once
// The camera section's "外观": the ten accent swatches, what the accent changes (the camera
// screens' colours, never the photo watermark) and a preview card in the current colours. The
// page keeps nothing itself: it shows the store's accent and chooses through its notifier.
#include "app_export.h"
#include "features/camera/theme/accent.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class PageContext;
class QPushButton;
class Store;

// One swatch: the colour in a circle, a ring and a white check when it is the chosen one, the
// name under it. A checkable button named by the swatch, checked when chosen.
class APP_EXPORT AccentSwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kCircle = 52;

    AccentSwatchButton(const AccentSwatch& swatch, QWidget* parent = nullptr);
    const AccentSwatch& swatch() const { return m_swatch; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AccentSwatch m_swatch;
};

class APP_EXPORT AppearancePage : public QWidget {
    Q_OBJECT
public:
    static QString previewLine();

    explicit AppearancePage(const PageContext& context, QWidget* parent = nullptr);

    const QList<AccentSwatchButton*>& swatches() const { return m_swatches; }
    QPushButton* primaryPreview() const { return m_primary; }
    QWidget* previewCard() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();

    Store* m_store;
    QList<AccentSwatchButton*> m_swatches;
    QWidget* m_preview;
    QPushButton* m_primary;
    QPushButton* m_secondary;
};
