/*
 * Builds a row with a search field, a leading icon and a hidden clear action, puts it at the end
 * of the given column and hands its parts back so the caller can connect them.
 */
#include "widgets/search_row.h"

#include "theme/color_constants.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/kit_accessibility.h"

#include <QAction>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

SearchRow addSearchRow(QWidget* page, QVBoxLayout* column, int topMargin, const QString& objectName,
                       const QString& placeholder, const QString& accessibleName, QWidget* trailing)
{
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, topMargin, 16, 4);
    auto* field = new QLineEdit(row);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    addFieldPicture(field, AppIcons::icon(QStringLiteral("search"), 18, AppColors::text2()));
    QAction* clear = field->addAction(AppIcons::icon(QStringLiteral("clear"), 18, AppColors::text2()),
                                      QLineEdit::TrailingPosition);
    clear->setText(QStringLiteral("清除"));
    clear->setToolTip(QStringLiteral("清除"));
    clear->setVisible(false);
    // Stretch 1 gives the field the width that a trailing widget leaves.
    layout->addWidget(field, 1);
    if (trailing) {
        layout->setSpacing(8);
        layout->addWidget(trailing);
    }
    column->addWidget(row);
    // Row, field and action are owned through their Qt parents; the struct only points at them.
    return {row, field, clear};
}
