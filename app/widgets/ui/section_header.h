#pragma once
// A section's title row: optional icon, the title (16 px, weight 600), and an optional
// trailing widget (a text button such as "查看全部") at the right end.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

class APP_EXPORT SectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeader(const QString& title, QWidget* parent = nullptr);
    SectionHeader(const QString& icon, const QString& title, PaletteColor iconColor = ColorRole::Gold,
                  QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QLabel* titleLabel() const { return m_title; }
    // Placed at the right end; the header takes ownership.
    void setTrailing(QWidget* widget);

private:
    QHBoxLayout* m_row;
    QLabel* m_title;
    QWidget* m_trailing = nullptr;
};
