#pragma once
// A view that takes the whole window (the photo viewer, a local photo, the video preview) and
// goes when it asks to close.
#include "app_export.h"
#include "widgets/ui/overlay_host.h"

#include <QObject>

class APP_EXPORT FullWindowEntry : public OverlayEntry {
public:
    explicit FullWindowEntry(QWidget* content);

protected:
    QRect panelGeometry(const QRect& area) const override { return area; }
    bool hasScrim() const override { return false; }
    std::array<qreal, 4> panelRadii() const override { return {0, 0, 0, 0}; }
};

// Shows `content` (any widget with a closeRequested() signal) over the window of `from`.
template<class W>
OverlayEntry* showFullWindow(QWidget* from, W* content)
{
    auto* entry = new FullWindowEntry(content);
    QObject::connect(content, &W::closeRequested, entry, [entry] { entry->dismiss(); });
    OverlayHost::of(from)->push(entry);
    return entry;
}
