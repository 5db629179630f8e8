#pragma once
// A read-only field whose value comes from a picker (a date, a time): a click, Enter or Space
// and a screen reader's Press action all open it; typing does nothing. The page says what
// opening does. A trailing icon is either a QLineEdit action of the page's (a button of its
// own) or one painted in the field, part of what a click opens.
#include "app_export.h"
#include "widgets/ui/pressable.h"

#include <QLineEdit>
#include <QString>
#include <functional>

class APP_EXPORT PickerField : public QLineEdit, public Pressable {
    Q_OBJECT
public:
    explicit PickerField(QWidget* parent = nullptr);

    std::function<void()> onOpen;

    // Paints the icon `name` at the field's right end, the text kept clear of it.
    void setTrailingIcon(const QString& name);

    void press() override;
    bool canPress() const override { return bool(onOpen) && !isHidden(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_trailingIcon;
};
