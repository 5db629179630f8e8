#pragma once
// Centred placeholder for an empty list or page: an icon, the text ("暂无工单") in text2 and an
// optional hint line below it.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;
class IconView;

class APP_EXPORT EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(const QString& text, const QString& icon = QStringLiteral("inbox"),
                        QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    void setHint(const QString& hint); // empty hides it
    void setIcon(const QString& icon); // empty hides it
    void setIconColor(PaletteColor color); // text2 at 60 % by default
    // A control centred below the text (a "重试" button); the placeholder takes ownership.
    void addAction(QWidget* action);

private:
    IconView* m_icon;
    QLabel* m_text;
    QLabel* m_hint;
    QVBoxLayout* m_column;
};
