#pragma once
// The photo editor in a window of its own on a picture written to a temporary file, and the
// checks the editor tests share.
#include "features/camera/editor/crop_rotate_tool.h"
#include "features/camera/editor/image_editor.h"

#include <QAbstractButton>
#include <QImage>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

namespace editortest {

using namespace Qt::StringLiterals;

// Colours within a JPEG's error of each other.
inline bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60
        && std::abs(a.blue() - b.blue()) < 60;
}

inline void click(QWidget* root, const QString& name)
{
    auto* button = root->findChild<QAbstractButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isVisible(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// An editor on a picture written to a temporary file, shown in a window of its own.
struct EditorWorld {
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<ImageEditor> editor;
    std::unique_ptr<QSignalSpy> edited;

    explicit EditorWorld(const QImage& picture, const char* format = "PNG")
    {
        file = dir.filePath(u"picture"_s);
        picture.save(file, format);
        editor = std::make_unique<ImageEditor>(file, nullptr);
        editor->resize(900, 700);
        editor->show();
        edited = std::make_unique<QSignalSpy>(editor.get(), &ImageEditor::edited);
    }

    bool loaded() const { return QTest::qWaitFor([this] { return editor->isLoaded(); }, 10000); }

    // Runs the crop tool's controls by name ("cropRotate", "cropRatio_1x1", "tilt:20") and
    // confirms it.
    void crop(const QStringList& steps)
    {
        click(editor.get(), u"editorCropTool"_s);
        CropRotateTool* tool = editor->cropTool();
        QVERIFY(tool);
        for (const QString& step : steps) {
            if (step.startsWith(u"tilt:")) {
                click(tool, u"cropTilt"_s);
                tool->findChild<QSlider*>(u"cropTiltSlider"_s)->setValue(step.mid(5).toInt());
            } else if (step.startsWith(u"cropRatio_")) {
                click(tool, u"cropRatio"_s);
                click(tool, step);
            } else if (step.startsWith(u"cropFlip")) {
                click(tool, u"cropFlip"_s);
                click(tool, step);
            } else {
                click(tool, step);
            }
            if (QTest::currentTestFailed())
                return;
        }
        click(tool, u"cropDone"_s);
    }

    // "完成" and the JPEG handed out, decoded.
    QImage finish()
    {
        const int before = int(edited->size());
        click(editor.get(), u"editorDone"_s);
        if (!QTest::qWaitFor([&] { return edited->size() > before; }, 20000))
            return {};
        QImage image;
        image.loadFromData(edited->last().first().toByteArray(), "JPEG");
        return image;
    }
};

} // namespace editortest
