#pragma once
// A person's card of a monthly report, folded to its head: a round gold-tinted initial, the
// name over a small second line, the caller's badges and an arrow. A click on the head (or
// Space when it has the focus) unfolds the rows below it. Object names: `<prefix>Head`,
// `<prefix>Avatar` (its "letter" property is the initial), `<prefix>Name`, `<prefix>Details`.
#include "app_export.h"
#include "widgets/ui/card.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;

class APP_EXPORT ExpandableCard : public Card {
    Q_OBJECT
public:
    ExpandableCard(const QString& prefix, const QString& letter, const QString& name, const QString& subtitle,
                   QWidget* parent = nullptr);

    QAbstractButton* head() const { return m_head; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    // Before the arrow, in the order added.
    void addBadge(QWidget* badge);
    // The rows shown when unfolded.
    QVBoxLayout* details() const { return m_rows; }
    bool isOpen() const;

private:
    QAbstractButton* m_head;
    QHBoxLayout* m_line;
    QLabel* m_subtitle;
    QWidget* m_details;
    QVBoxLayout* m_rows;
};
