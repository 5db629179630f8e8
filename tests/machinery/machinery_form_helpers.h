#pragma once
// Shared by the tests of the two machinery application forms: a routed world that drives a
// form by the accessible names of its controls, its date and time pickers and its pictures.
#include "widgets/ui/overlay_host.h"
#include "machinery/machinery_helpers.h"
#include "widgets/date_time_picker.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>

namespace machinerytest {

// "/uploads/<name>" for each upload, or one fixed path for all.
inline FakeResponse machineryUploadAnswer(const FakeRequest& request, const QString& fixed = {})
{
    const QString path = fixed.isEmpty() ? QStringLiteral("/uploads/") + request.uploadFileName() : fixed;
    return FakeResponse::json(okEnvelope(QStringLiteral(R"({"url":"%1"})").arg(path).toUtf8()));
}

struct MachineryFormWorld : RoutedMachineryWorld {
    QTemporaryDir pictures;

    using RoutedMachineryWorld::RoutedMachineryWorld;

    // The control whose accessible name is `name`, or begins with it when it goes on with the
    // value the control shows ("开始日期 2025-04-10").
    template<class W = QWidget>
    static W* named(QWidget* page, const QString& name)
    {
        W* found = nullptr;
        for (W* w : page->findChildren<W*>())
            if (w->accessibleName() == name || w->accessibleName().startsWith(name + u' ')) {
                if (found)
                    qWarning("two controls named %s", qPrintable(name));
                found = w;
            }
        return found;
    }
    static void type(QWidget* page, const QString& name, const QString& text)
    {
        auto* field = named<QLineEdit>(page, name);
        QVERIFY2(field, qPrintable(name));
        field->setText(text);
    }
    static void choose(QWidget* page, const QString& name, const QString& entry)
    {
        auto* combo = named<QComboBox>(page, name);
        QVERIFY2(combo, qPrintable(name));
        const int index = combo->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }

    template<class D>
    D* openDialog(QWidget* page, const QString& buttonName)
    {
        auto* button = named<QAbstractButton>(page, buttonName);
        if (!button)
            return nullptr;
        button->click();
        if (!waitUntil([&] { return qobject_cast<D*>(top()) != nullptr; }))
            return nullptr;
        return qobject_cast<D*>(top());
    }
    void pickDate(QWidget* page, bool start, QDate day)
    {
        auto* dialog = openDialog<DatePickerDialog>(page, start ? "开始日期" : "结束日期");
        QVERIFY(dialog);
        dialog->calendar()->setSelectedDate(day);
        dialog->confirmButton()->click();
        QVERIFY(waitUntil([&] { return top() == nullptr; }));
    }
    void pickTime(QWidget* page, bool start, QTime time)
    {
        auto* dialog = openDialog<TimePickerDialog>(page, start ? "开始时间" : "结束时间");
        QVERIFY(dialog);
        dialog->hourBox()->setValue(time.hour());
        dialog->minuteBox()->setValue(time.minute());
        dialog->confirmButton()->click();
        QVERIFY(waitUntil([&] { return top() == nullptr; }));
    }
    OverlayEntry* top() const { return dialog(); }

    // The sections from "车辆需求" on, valid for "now" (08:00 the day after tomorrow to 18:00
    // the day after), but for what `breaks` names: "purpose", "location", "supervisor" are
    // left blank, "start", "end" and "type" (the choice named `typeField`) unchosen, "order"
    // starts after the end date, "backwards" ends the same day before the start time,
    // "leadTime" starts today, "partyB" chooses 乙供 without a unit.
    void fillRequirements(QWidget* page, const QString& typeField, const QStringList& breaks)
    {
        const auto has = [&](const char* b) { return breaks.contains(QLatin1String(b)); };
        if (!has("type"))
            choose(page, typeField, "挖掘机");
        QDate start(2025, 3, 5), end(2025, 3, 6);
        if (has("leadTime"))
            start = Clock::now().date();
        if (has("order"))
            start = end.addDays(1);
        if (has("backwards")) {
            end = start;
            pickTime(page, true, QTime(19, 0));
        }
        if (!has("start"))
            pickDate(page, true, start);
        if (!has("end"))
            pickDate(page, false, end);
        type(page, "作业用途", has("purpose") ? " " : "挖掘基坑");
        type(page, "作业地点", has("location") ? "" : "矿区A区");
        type(page, "现场监护人", has("supervisor") ? "\t" : "张建国");
        if (has("partyB"))
            choose(page, "费供", "乙供");
    }

    // A picture file to pick, `width` wide.
    QString picture(const QString& name, int width = 400)
    {
        QImage image(width, width / 2, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        const QString path = QDir(pictures.path()).filePath(name);
        image.save(path, "JPEG");
        return path;
    }
    QString lastSnack() const { return snacks.isEmpty() ? QString() : snacks.last(); }
};

} // namespace machinerytest
