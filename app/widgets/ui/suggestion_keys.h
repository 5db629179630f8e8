#pragma once
// The keys of a list of suggestions under a field (the parts search, the cost centres): Down
// moves from the field into the suggestions and on down, Up back up and from the first back to
// the field, Enter picks the current suggestion and Esc closes the list. The field keeps the
// focus all along, so typing goes on and the list follows it; the current suggestion is shown
// selected and is what a screen reader hears.
#include "app_export.h"

#include <QObject>
#include <functional>

class QAbstractItemView;
class QLineEdit;

class APP_EXPORT SuggestionKeys : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int row)> pick; // what a click on the row does
        std::function<void()> close;       // hides the list until the text changes
    };

    // Serves `field` and `list`; the field owns what it returns.
    static SuggestionKeys* attach(QLineEdit* field, QAbstractItemView* list, Hooks hooks);

    // The suggestion the keys are on; -1 while they are in the field.
    int currentRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SuggestionKeys(QLineEdit* field, QAbstractItemView* list, Hooks hooks);
    bool listShown() const;
    void moveTo(int row);

    QLineEdit* m_field;
    QAbstractItemView* m_list;
    Hooks m_hooks;
};
