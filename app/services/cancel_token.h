#pragma once
// Lets the owner of a request (usually a page, in its destructor) abort it; the request
// then fails with the cancelled kind. Copies share one state; a default token never fires.
#include "app_export.h"

#include <QObject>
#include <memory>

class APP_EXPORT CancelSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CancelSignal() override;
    bool cancelled = false;
Q_SIGNALS:
    void fired();
};

class APP_EXPORT CancelToken {
public:
    CancelToken();
    void cancel() const;
    bool isCancelled() const { return m_state->cancelled; }
    CancelSignal* signal() const { return m_state.get(); }

private:
    std::shared_ptr<CancelSignal> m_state;
};
