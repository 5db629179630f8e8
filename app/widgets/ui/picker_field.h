#pragma once
// A read-only field whose value comes from a picker (a date, a time): a click, Enter or Space
// and a screen reader's Press action all open it; typing does nothing. The page says what
// opening does.
#include "app_export.h"
#include "widgets/ui/pressable.h"

#include <QLineEdit>
#include <functional>

class APP_EXPORT PickerField : public QLineEdit, public Pressable {
    Q_OBJECT
public:
    explicit PickerField(QWidget* parent = nullptr);

    std::function<void()> onOpen;

    void press() override;
    bool canPress() const override { return bool(onOpen) && !isHidden(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
