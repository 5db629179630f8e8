#pragma once
// What stands in for a page (or part of one) whose building or re-rendering threw: two lines
// on the background colour; the error itself goes to the console only.
#include "app_export.h"

#include <QWidget>
#include <exception>

class APP_EXPORT CrashView : public QWidget {
    Q_OBJECT
public:
    explicit CrashView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Prints "[UI] <error>" on the console.
APP_EXPORT void reportUiError(std::exception_ptr error);

// `failed` threw while building or re-rendering: it is replaced by a CrashView in its place
// (its layout slot, or its geometry) and deleted later; the rest of the window keeps working.
// A top-level widget cannot be replaced: only the line is printed.
APP_EXPORT void replaceWithCrashView(QWidget* failed, std::exception_ptr error);

// A failure in work done for `context` (a store callback, a continuation): a widget context
// shows the crash view, anything else prints "[Uncaught] <error>".
APP_EXPORT void reportFailureIn(QObject* context, std::exception_ptr error);
