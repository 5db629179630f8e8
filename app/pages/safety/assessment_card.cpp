/*
 * Builds the parts that several notice cards have in common and empties a column before it is
 * filled again. The head is appended to a layout the caller passes in, as a badge row, a title and
 * a row of people, with the card as parent of each widget. Nothing is remembered between calls, so
 * a changed notice is shown by clearing the column and building its widgets anew.
 */
#include "pages/safety/assessment_card.h"

#include "theme/app_theme.h"
#include "utils/time_fmt.h"
#include "widgets/status_badge.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/role_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString assessmentPersonName(const std::optional<QString>& name)
{
    // Only a missing name becomes "-"; a name that is present but empty comes back empty.
    return name ? *name : QStringLiteral("-");
}

void addAssessmentCardHead(QVBoxLayout* body, QWidget* card, const Assessment& a, const QString& statusLabel,
                           PaletteColor statusColor, int titleLines)
{
    const StatusBadge::Style badgeStyle{.fontSize = 10};
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* number = roleLabel(a.assessNo, 14, "text", card, QFont::Bold);
    number->setObjectName(QStringLiteral("assessmentNo"));
    head->addWidget(number);
    auto* type = new StatusBadge(assessmentTypeLabel(a.assessType), assessmentTypeColor(a.assessType), badgeStyle, card);
    type->setObjectName(QStringLiteral("assessmentType"));
    type->setAccessibleName(type->label());
    head->addWidget(type);
    auto* status = new StatusBadge(statusLabel, statusColor, badgeStyle, card);
    status->setObjectName(QStringLiteral("assessmentStatus"));
    status->setAccessibleName(statusLabel);
    head->addWidget(status);
    head->addStretch(1);
    auto* date = roleLabel(TimeFmt::displayUtcDate(a.createdAt), 12, "text2", card);
    date->setObjectName(QStringLiteral("assessmentDate"));
    head->addWidget(date);
    body->addLayout(head);

    auto* title = new ElidedLabel(a.title, titleLines, card);
    title->setObjectName(QStringLiteral("assessmentTitle"));
    title->setFont(appFont(15, QFont::DemiBold));
    title->setProperty("fg", "text");
    body->addWidget(title);

    auto* people = new QHBoxLayout;
    auto* target = roleLabel(QStringLiteral("被考核人：") + assessmentPersonName(a.targetName), 12, "text2", card);
    target->setObjectName(QStringLiteral("assessmentTarget"));
    people->addWidget(target);
    people->addStretch(1);
    auto* issuer = roleLabel(QStringLiteral("下发人：") + assessmentPersonName(a.issuerName), 12, "text2", card);
    issuer->setObjectName(QStringLiteral("assessmentIssuer"));
    people->addWidget(issuer);
    body->addLayout(people);
}

// Reaches just the widgets placed directly in the column; those inside a nested layout would stay
// with their parent widget.
void clearAssessmentColumn(QVBoxLayout* column)
{
    // takeAt() returns null once the column is empty, which ends the loop, and hands over the
    // item, hence the delete below.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so without hiding them the old widgets would show
            // among the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}
