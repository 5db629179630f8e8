#pragma once
// A widget that does one thing when pressed: a card that opens its record, a row that folds.
// A click, Enter or Space on it and a screen reader's Press action all end in press(). A widget
// declares itself so by deriving from Pressable beside its QWidget base and passing itself to
// the constructor; the kit's accessibility factory then reads it as a button with a Press action.
#include "app_export.h"

class QObject;
class QWidget;

class APP_EXPORT Pressable {
public:
    explicit Pressable(QWidget* self);
    virtual ~Pressable();
    Pressable(const Pressable&) = delete;
    Pressable& operator=(const Pressable&) = delete;

    virtual void press() = 0;
    // Whether press() does anything now (a card without a target does not).
    virtual bool canPress() const { return true; }

    // The pressable that `object` is, or null.
    static Pressable* of(QObject* object);
};
