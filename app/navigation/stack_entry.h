#pragma once
// What the router needs of the dialogs, sheets and drawers it shows among its pages, and of the
// window layer that hands them over. The widget kit implements both; the router knows neither
// the kit nor how an entry looks.
#include "app_export.h"

#include <QList>
#include <QVariant>
#include <functional>

class QObject;
class QWidget;

class APP_EXPORT StackEntry {
public:
    virtual ~StackEntry() = default;
    virtual QWidget* entryWidget() = 0;
    virtual bool isClosed() const = 0;
    // Answers and closes.
    virtual void finish(const QVariant& value) = 0;
    // Closes without an answer.
    virtual void dismiss() = 0;
    virtual void takeFocus() = 0;
    virtual bool blocksBack() const = 0;
    // Calls `closed` once the entry has closed, while `context` lives.
    virtual void whenClosed(QObject* context, std::function<void()> closed) = 0;
};

// Shows stacked entries among its pages (the router).
class APP_EXPORT EntryPresenter {
public:
    virtual ~EntryPresenter() = default;
    virtual void present(StackEntry* entry) = 0;
    // Bottom to top.
    virtual QList<StackEntry*> presentedEntries() const = 0;
    // The keys lost their control (it went away or was disabled): back into the top entry, a
    // dialog's first control or the page's.
    virtual void focusTopEntry() {}
    // Esc where nothing else takes it: the back action; false when there is nothing to go
    // back to.
    virtual bool goBack() { return false; }
};

// A window's entry layer, which hands its entries to a presenter once one takes them over.
class APP_EXPORT EntryHost {
public:
    virtual ~EntryHost() = default;
    virtual void setEntryPresenter(EntryPresenter* presenter) = 0;
};
