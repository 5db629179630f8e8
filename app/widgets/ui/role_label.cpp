/*
 * Creates a label that carries its colour as the name of a role in the "fg" property.
 */
#include "widgets/ui/role_label.h"

#include "theme/app_theme.h"

#include <QLabel>

QLabel* roleLabel(const QString& text, int px, const char* role, QWidget* parent, int weight)
{
    auto* label = new QLabel(text, parent);
    label->setFont(appFont(px, weight));
    label->setProperty("fg", QString::fromLatin1(role));
    return label;
}
