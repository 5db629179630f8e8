#pragma once
// Walking a window's Tab order as a keyboard user does, and telling a frame from a control among
// the stops.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFrame>
#include <QList>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QString>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace testsupport {

// A stop that is no control: a scrolling panel (not a list, table or text area), a plain panel
// or frame, a page.
inline bool isFrameStop(const QWidget* w)
{
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w))
        return !qobject_cast<const QAbstractItemView*>(area) && !qobject_cast<const QTextEdit*>(area)
               && !qobject_cast<const QPlainTextEdit*>(area);
    const QMetaObject* type = w->metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject
           || type == &QStackedWidget::staticMetaObject;
}

// The widgets Tab stops on, from where the keys are, until the walk comes round again (at most
// `limit` presses).
inline QList<QWidget*> tabWalk(QWidget* window, int limit = 120)
{
    QList<QWidget*> stops;
    for (int i = 0; i < limit; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || stops.contains(now))
            break;
        stops << now;
    }
    return stops;
}

// "QScrollArea \"detailScroll\"", for a failure message.
inline QString describeWidget(const QWidget* w)
{
    return w ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
             : QStringLiteral("nothing");
}

} // namespace testsupport
