#pragma once
// 天气预警阈值配置: the thresholds at which the server raises weather warnings, one card per
// weather type, each a level, a limit and either a zone or the global default; the
// administrators add, edit and delete them. The list is weatherThresholdsProvider, which the
// weather actions refresh after every change that went through.
//
// These screens have words of their own for types and levels (a unit and a default duration
// per type, short level labels, a rank per level); the warning screens' words are not theirs.
#include "app_export.h"
#include "navigation/router.h"
#include "models/weather.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class AsyncView;
class IconButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Store;
template<class T> class ListQueryView;

class APP_EXPORT WeatherThresholdPage : public QWidget {
    Q_OBJECT
public:
    explicit WeatherThresholdPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~WeatherThresholdPage() override;

    AsyncView* listView() const { return m_view; }
    IconButton* addButton() const { return m_add; }

private:
    void showGroups(const QList<WeatherThreshold>& thresholds);
    QWidget* buildGroup(const QString& type, const QList<WeatherThreshold>& rows);
    QWidget* buildRow(const WeatherThreshold& threshold, QWidget* parent);
    // Add mode without a threshold, else edit mode.
    QCoro::Task<void> showForm(std::optional<WeatherThreshold> threshold);
    QCoro::Task<void> confirmDelete(WeatherThreshold threshold);

    PageContext m_ctx;
    AsyncView* m_view;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    IconButton* m_add;
    std::unique_ptr<ListQueryView<WeatherThreshold>> m_shown;
};

// Adds or edits one threshold. Its zone choices follow weatherZonesProvider: only "全局默认"
// while the zones load or when they failed.
class APP_EXPORT ThresholdFormDialog : public ModalDialog {
    Q_OBJECT
public:
    ThresholdFormDialog(Store* store, std::optional<WeatherThreshold> threshold, QWidget* parent = nullptr);

    // None in edit mode: the type of a threshold does not change.
    QComboBox* typeBox() const { return m_typeBox; }
    QComboBox* levelBox() const { return m_levelBox; }
    QComboBox* zoneBox() const { return m_zoneBox; }
    QLineEdit* valueField() const { return m_value; }
    QLineEdit* durationField() const { return m_duration; }
    QPushButton* saveButton() const { return m_save; }

private:
    void renderZones();
    void typeChosen();
    void setSaving(bool saving);
    QCoro::Task<void> save();

    Store* m_store;
    std::optional<WeatherThreshold> m_threshold;
    QString m_type;
    QString m_level;
    QString m_zone; // the chosen zone's id as text; empty: the global default
    bool m_saving = false;
    QComboBox* m_typeBox = nullptr;
    QComboBox* m_levelBox;
    QComboBox* m_zoneBox;
    QLabel* m_valueCaption;
    QLineEdit* m_value;
    QLineEdit* m_duration;
    QPushButton* m_save;
};
