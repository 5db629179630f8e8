#pragma once
// The pieces the editor's screens are built from, all painted in the editor's colours: the
// bars, the buttons (square icon buttons, tools with their label under the icon, text chips)
// and the loading and saving veil.
#include "app_export.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <functional>
#include <QWidget>

class QLabel;

// A top or bottom bar in the editor's bar colour.
class APP_EXPORT EditorBar : public QWidget {
    Q_OBJECT
public:
    explicit EditorBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

class APP_EXPORT EditorButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look {
        Square, // the icon on the icon button colours; the label is its accessible name
        Tool,   // the icon over the label, in the bar's text colour (the accent when checked)
        Chip,   // the label alone; checked: the accent on the icon button background
    };
    EditorButton(Look look, const QString& icon, const QString& label, QWidget* parent = nullptr);
    Look look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look m_look;
    QString m_icon;
};

// Covers its parent: a spinner over the canvas and one line ("正在加载…", "正在保存…").
class APP_EXPORT EditorBusyVeil : public QWidget {
    Q_OBJECT
public:
    EditorBusyVeil(const QString& text, QWidget* parent);
    QString text() const;
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_text;
};

class BottomSheet;
class QHBoxLayout;

// The top bar of the paint and text tools: "取消", "撤销", "重做", the title and "完成", named
// <prefix>Cancel, <prefix>Undo, <prefix>Redo and <prefix>Done.
struct APP_EXPORT ToolTopBar {
    EditorBar* bar = nullptr;
    EditorButton* cancel = nullptr;
    EditorButton* undo = nullptr;
    EditorButton* redo = nullptr;
    EditorButton* done = nullptr;
};
APP_EXPORT ToolTopBar makeToolTopBar(QWidget* tool, const QString& title, const QString& prefix);

// Shows a settings sheet in the editor's bar colours.
APP_EXPORT void showEditorSheet(QWidget* context, BottomSheet* sheet);

// The colours the paint and text tools offer, with their names.
struct EditorSwatch {
    QColor color;
    QString name;
};
APP_EXPORT const QList<EditorSwatch>& editorSwatches();
// A sheet titled "颜色" with a round button per colour; `chosen` runs with the one clicked.
APP_EXPORT BottomSheet* colorSheet(QColor current, std::function<void(QColor)> chosen);
// A sheet titled `title` with a slider from `low` to `high` (its accessible name is the title)
// and its value; `changed` runs while it moves.
APP_EXPORT BottomSheet* sliderSheet(const QString& title, const QString& objectName, int low, int high, int value,
                                    std::function<void(int)> changed);
