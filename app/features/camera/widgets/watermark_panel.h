#pragma once
// The watermark panel: a bottom sheet that edits the custom note and switches the four
// automatic items. Every change is stored at once through watermarkSettingsProvider.
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class Store;
struct WatermarkItems;

class APP_EXPORT WatermarkPanel : public BottomSheet {
    Q_OBJECT
public:
    static constexpr int kMaxNoteLength = 40; // characters, not UTF-16 units

    explicit WatermarkPanel(Store& store, QWidget* parent = nullptr);

    QLineEdit* noteField() const { return m_note; }
    // "时间", "地点", "海拔", "天气".
    QCheckBox* itemSwitch(const QString& label) const;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QCheckBox* addSwitch(const QString& label, bool WatermarkItems::*item);
    void noteEdited(const QString& text);
    void render();
    void applyColors();

    Store& m_store;
    QLineEdit* m_note;
    QString m_lastNote;
    QList<QLabel*> m_notes;
    QList<std::pair<bool WatermarkItems::*, QCheckBox*>> m_switches;
};

// Opens the panel over `context`'s window and waits until it closes.
APP_EXPORT QCoro::Task<> showWatermarkPanel(QWidget* context, Store& store);
