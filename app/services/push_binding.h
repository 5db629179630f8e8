#pragma once
// What the sign-in state asks of the push service: bind the device to the signed-in user
// (alias = phone, one tag per role) and unbind it at sign-out. Every call is started without
// waiting and never fails towards the caller; an implementation logs its own failures.
#include "app_export.h"

#include <QString>
#include <QStringList>

class APP_EXPORT PushBinding {
public:
    virtual ~PushBinding();
    virtual void resume() = 0;
    virtual void setAlias(QString alias) = 0;
    virtual void addTags(QStringList tags) = 0;
    virtual void deleteAlias() = 0;
    virtual void cleanTags() = 0;
    virtual void stop() = 0;
};

// Used until a push service is plugged in: nothing is bound.
class APP_EXPORT NoPushBinding : public PushBinding {
public:
    void resume() override {}
    void setAlias(QString) override {}
    void addTags(QStringList) override {}
    void deleteAlias() override {}
    void cleanTags() override {}
    void stop() override {}
};
