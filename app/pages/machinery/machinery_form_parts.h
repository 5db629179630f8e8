#pragma once
// The parts both machinery application forms (signed-in and public) are made of: the code lists
// of the three choices, a labelled text field and a labelled drop-down, the schedule rules, and
// the sections from "车辆需求" on (choices, schedule, work details, briefing photos).
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QTime>
#include <QWidget>
#include <optional>

class FailedUploads;

class AppBar;
class AppContext;
class FilledActionButton;
class Router;
class Store;
class FlowLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class MachineryScheduleButton;
class QAbstractButton;
class QVBoxLayout;

struct MachineryChoice {
    QString code;
    QString label;
};

// The choices in the order they are offered.
APP_EXPORT const QList<MachineryChoice>& machineryApplicationTypes();
APP_EXPORT const QList<MachineryChoice>& machineryUrgencies();
APP_EXPORT const QList<MachineryChoice>& machineryFeeProviders();

// The leading icon of a text field, by the first key word its label contains ("部门" a
// building, ...); a pen for any other label.
APP_EXPORT QString machineryFieldIcon(const QString& label);

// "2025-03-07" and "2025-03-07 08:00", as the dates and moments are shown and sent.
APP_EXPORT QString machineryDateText(QDate date);
APP_EXPORT QString machineryScheduleText(QDate date, QTime time);

// The schedule's checks at submit, in order: the start date after the end date, the end moment
// not after the start moment, then the lead time of a normal application (tomorrow at the
// earliest, the day after tomorrow from 20:00 on). The first message that applies, or nothing.
APP_EXPORT std::optional<QString> machineryScheduleError(QDate startDate, QTime startTime, QDate endDate,
                                                         QTime endTime, const QString& urgency,
                                                         const QDateTime& now);

// The frame of an application form on `page`: the bar "用车申请" over a scrolling column that
// the form fills top to bottom.
struct MachineryFormFrame {
    AppBar* bar;
    QWidget* body;
    QVBoxLayout* column;
};
APP_EXPORT MachineryFormFrame machineryFormFrame(QWidget* page, Router* router, const QString& scrollName);
// The full-width submit button: "提交申请" with a send icon, "提交中..." while it spins.
APP_EXPORT FilledActionButton* machinerySubmitButton(QWidget* parent);

// The distinct non-empty vehicle types of the fleet (vehicleListProvider), in code-unit order;
// none while the fleet loads or has failed. Reads without watching.
APP_EXPORT QStringList fleetVehicleTypes(Store& store);

// A text field with its label inside, above the typed text (or the hint), and optionally the
// label's icon before both. Its accessible name is the label without " *".
class APP_EXPORT MachineryTextField : public QLineEdit {
    Q_OBJECT
public:
    MachineryTextField(const QString& label, const QString& hint, bool withIcon, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString iconName() const { return m_icon; }
    // Room for the label above the text, whatever the stylesheet's minimum.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_icon;
};

// A label over a drop-down of choices; nothing chosen shows the hint. Its code is "" until an
// entry is chosen.
class APP_EXPORT MachineryChoiceField : public QWidget {
    Q_OBJECT
public:
    MachineryChoiceField(const QString& label, const QString& hint, QWidget* parent = nullptr);
    // The chosen code stays when it is still offered, else it becomes "".
    void setChoices(const QList<MachineryChoice>& choices);
    void setCode(const QString& code);
    QString code() const { return m_code; }
    QComboBox* combo() const { return m_combo; }

Q_SIGNALS:
    void chosen(const QString& code);

private:
    QLabel* m_label;
    QComboBox* m_combo;
    QString m_code;
};

// The sections "车辆需求", "用车时间", "作业信息" and "交底资料（选填）". The page puts its
// vehicle-type choice into vehicleTypeSlot(), at the top of "车辆需求".
class APP_EXPORT MachineryFormSections : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGalleryMaxWidth = 1920;
    static constexpr int kGalleryQuality = 80;

    // `app` uploads the photos and shows them; `feeProvider` is the code chosen at first.
    MachineryFormSections(AppContext& app, const QString& feeProvider, QWidget* parent = nullptr);

    QVBoxLayout* vehicleTypeSlot() const { return m_vehicleTypeSlot; }

    // The values, texts trimmed.
    QString applicationType() const { return m_applicationType->code(); }
    QString urgency() const { return m_urgency->code(); }
    QString feeProvider() const { return m_feeProvider->code(); }
    QString partyBName() const; // whatever the fee provider
    std::optional<QDate> startDate() const { return m_startDate; }
    std::optional<QDate> endDate() const { return m_endDate; }
    QTime startTime() const { return m_startTime; }
    QTime endTime() const { return m_endTime; }
    QString scheduledStart() const;
    QString scheduledEnd() const;
    QString workPurpose() const;
    QString workLocation() const;
    QString siteSupervisor() const;
    QString workAltitude() const;
    bool isHazardous() const;
    // "现场交底" while the on-site switch is on, else the remark.
    QString briefingMethod() const;
    const QStringList& photos() const { return m_photos; }
    int uploadsInProgress() const { return m_uploads; }

    // The checks at submit, each the first message that applies or nothing.
    std::optional<QString> missingDate() const;
    std::optional<QString> missingWorkDetail() const;
    std::optional<QString> scheduleError(const QDateTime& now) const;
    std::optional<QString> missingPartyB() const;

    // The user's actions, as the buttons start them; each completes when its work is over.
    QCoro::Task<void> pickDate(bool start);
    QCoro::Task<void> pickTime(bool start);
    QCoro::Task<void> addFromCamera();
    QCoro::Task<void> addFromGallery();
    QCoro::Task<void> upload(QByteArray bytes, QString name);

    QAbstractButton* dateButton(bool start) const;
    QCheckBox* onSiteSwitch() const { return m_onSite; }
    QWidget* photoArea() const { return m_photoArea; }

Q_SIGNALS:
    // The uploads-in-progress counter moved.
    void uploadsChanged(int running);
    // Tiles were added or removed (the page puts its Tab order right again).
    void photosChanged();

private:
    void renderSchedule();
    void renderPhotos();
    void showMessage(const QString& text);

    AppContext& m_app;
    QVBoxLayout* m_vehicleTypeSlot;
    MachineryChoiceField* m_applicationType;
    MachineryChoiceField* m_urgency;
    MachineryChoiceField* m_feeProvider;
    QWidget* m_partyBHalf;
    MachineryTextField* m_partyB;
    MachineryScheduleButton* m_startDateButton;
    MachineryScheduleButton* m_endDateButton;
    MachineryScheduleButton* m_startTimeButton;
    MachineryScheduleButton* m_endTimeButton;
    MachineryTextField* m_purpose;
    MachineryTextField* m_location;
    MachineryTextField* m_supervisor;
    MachineryTextField* m_altitude;
    QCheckBox* m_hazardous;
    QCheckBox* m_onSite;
    MachineryTextField* m_remark;
    QWidget* m_photoArea;
    FlowLayout* m_photoFlow;
    QWidget* m_cameraTile;
    QWidget* m_galleryTile;

    std::optional<QDate> m_startDate;
    std::optional<QDate> m_endDate;
    QTime m_startTime{8, 0};
    QTime m_endTime{18, 0};
    QStringList m_photos;
    FailedUploads* m_failedUploads = nullptr;
    int m_uploads = 0;
};
