#pragma once
// "/duty/on": who is on duty today, the duty switch, and for today's duty person the vehicle
// runs of the night (add, change, delete). The switch shows only what today's duty says: it
// moves when that reloads, never on the click itself, and rests while its request runs. The
// server decides who may switch. "Today" is worked out afresh at every render and request; at
// midnight the page reloads today's duty and lists the new day.
#include "app_export.h"
#include "navigation/router.h"
#include "models/duty.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class AsyncView;
class Card;
class DayWatch;
class DutyAccentButton;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Store;

// The dialog of one run: four free-text fields. "保存" sends the run and waits: it closes on
// success and stays open, fields as typed, after a failure.
class APP_EXPORT DutyRunDialog : public ModalDialog {
    Q_OBJECT
public:
    // `run`: the run to change, listed under the duty date `runDate`; none for a new one, which
    // goes under today's date at the moment of saving.
    DutyRunDialog(Store& store, std::optional<DutyVehicleOp> run, QString runDate = {}, QWidget* parent = nullptr);

    QLineEdit* startField() const { return m_start; }
    QLineEdit* endField() const { return m_end; }
    QLineEdit* locationField() const { return m_location; }
    QLineEdit* workField() const { return m_work; }
    QPushButton* saveButton() const { return m_save; }

private:
    QCoro::Task<void> save();

    Store& m_store;
    std::optional<qint64> m_runId;
    QString m_runDate;
    QLineEdit* m_start;
    QLineEdit* m_end;
    QLineEdit* m_location;
    QLineEdit* m_work;
    QPushButton* m_save;
};

class APP_EXPORT DutyOnPage : public QWidget {
    Q_OBJECT
public:
    explicit DutyOnPage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* bodyView() const { return m_view; }
    QLabel* statusLine() const { return m_line; }
    QLabel* statusHint() const { return m_hint; }
    QCheckBox* dutySwitch() const { return m_switch; }
    Card* statusCard() const { return m_card; }
    QWidget* runsSection() const { return m_runs; }
    // The run rows as shown, in order, and their delete buttons.
    QList<QWidget*> runRows() const { return m_rows; }
    QAbstractButton* deleteButton(qint64 runId) const;
    QPushButton* addRunButton() const;
    QLabel* runsEmptyText() const { return m_runsEmpty; }
    DayWatch* dayWatch() const { return m_day; }

    // The user's actions, as the controls start them; each completes when its work is over.
    QCoro::Task<void> switchTo(bool on);
    QCoro::Task<void> deleteRun(qint64 id);
    // `runDate`: the date the run is listed under (for a run that is changed).
    QCoro::Task<void> openRun(std::optional<DutyVehicleOp> run, QString runDate = {});

private:
    void render();
    void renderRuns();
    void clearRows();
    void setSwitchIdle();

    PageContext m_ctx;
    Store& m_store;
    DayWatch* m_day;
    std::optional<QString> m_reportsDate; // the date whose runs are watched and shown
    bool m_switchBusy = false;

    AsyncView* m_view;
    Card* m_card;
    QLabel* m_line;
    QLabel* m_hint;
    QCheckBox* m_switch;
    QWidget* m_runs;
    QWidget* m_runsBody; // heading, rows and button: hidden while the runs load or failed
    QVBoxLayout* m_rowColumn;
    QLabel* m_runsEmpty;
    DutyAccentButton* m_addRun;
    QList<QWidget*> m_rows;
};
