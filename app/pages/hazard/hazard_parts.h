#pragma once
// Pieces the hazard pages share: the person choices over the person list, the deadline field
// with its date picker, and the grid of a hazard's photos.
#include "app_export.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

class QComboBox;
class QPlainTextEdit;
struct MediaServices;
struct PersonChoice;

// One choice per person with an id (its value), labelled "<name>（<role>）", in the list's
// order, after `noneText` (no value) when one is given; the choice of `chosen` is kept when it
// is offered.
APP_EXPORT void fillHazardPersons(QComboBox* combo, const QList<PersonChoice>& persons, const QString& noneText,
                                  std::optional<qint64> chosen);

// A field that reads its hint in the secondary text colour until a date is chosen, then the
// date "yyyy-MM-dd". A tap opens the date picker on today up to a year ahead, at the chosen day
// or three days from today; a chosen date can be replaced, not removed.
class APP_EXPORT HazardDeadlineField : public QPushButton {
    Q_OBJECT
public:
    HazardDeadlineField(const QString& caption, const QString& hint, QWidget* parent = nullptr);

    const QString& deadline() const { return m_deadline; }
    // Without chosen(): a restored draft.
    void setDeadline(const QString& deadline);
    // The tap: completes when the picker closed.
    QCoro::Task<void> pick();

Q_SIGNALS:
    void chosen(const QString& deadline);

private:
    void render();

    QString m_caption;
    QString m_hint;
    QString m_deadline;
};

// A text field of `lines` lines with its hint, named for tests and screen readers; Tab leaves it.
APP_EXPORT QPlainTextEdit* hazardTextArea(const QString& objectName, const QString& accessibleName, const QString& hint,
                                          int lines, QWidget* parent);

// The photos as 80-pixel tiles, wrapping, in order; a path starting with "http" is loaded as it
// is, any other from the server's files; a tap opens the viewer on all of them.
APP_EXPORT QWidget* hazardPhotoGrid(const QStringList& paths, const MediaServices& services, QWidget* parent);
