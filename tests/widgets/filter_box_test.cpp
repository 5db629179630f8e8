/*
 * Checks a drop-down filter that turns items with a label and a value into combo box entries, with
 * an "all" entry in front. One test sets the items directly and picks from them; the other feeds
 * the same filter a query that loads, fails and then delivers. Values travel as QVariant, and an
 * invalid one means "all".
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "widgets/filter_box.h"

#include <QComboBox>
#include <QSignalSpy>

// Lets a list of items be a column of the data table and be fetched from it.
Q_DECLARE_METATYPE(FilterBox::Item)

class FilterBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ids and texts alike: the chosen value is shown, a value no longer offered shows "all",
    // and a pick hands back the item's value (none for "all").
    void showsAndHandsBackValues_data()
    {
        QTest::addColumn<QList<FilterBox::Item>>("items");
        QTest::addColumn<QVariant>("chosen");
        QTest::addColumn<QString>("shown");
        const QList<FilterBox::Item> ids{{"运输队", QVariant::fromValue(qint64(3))},
                                         {"采掘队", QVariant::fromValue(qint64(5))}};
        const QList<FilterBox::Item> texts{{"待派单", QString("pending_dispatch")}, {"已完成", QString("completed")}};
        QTest::newRow("id") << ids << QVariant::fromValue(qint64(5)) << "采掘队";
        // 9 is neither 3 nor 5, so the box falls back to the "all" entry.
        QTest::newRow("id gone") << ids << QVariant::fromValue(qint64(9)) << "全部";
        QTest::newRow("none") << ids << QVariant() << "全部";
        QTest::newRow("text") << texts << QVariant(QString("completed")) << "已完成";
        QTest::newRow("text gone") << texts << QVariant(QString("cancelled")) << "全部";
    }

    void showsAndHandsBackValues()
    {
        QFETCH(QList<FilterBox::Item>, items);
        QFETCH(QVariant, chosen);
        QFETCH(QString, shown);
        FilterBox filter(QStringLiteral("status"), QStringLiteral("状态"));
        QSignalSpy picks(&filter, &FilterBox::chosen);
        filter.setItems(QStringLiteral("全部"), items, chosen);
        QCOMPARE(filter.currentWidget(), filter.box());
        QCOMPARE(filter.box()->currentText(), shown);
        // The additional entry is "all" at index 0, which shifts the items by one: index 2 is
        // items[1].
        QCOMPARE(filter.box()->count(), items.size() + 1);
        // Filling the box and selecting the chosen value must not count as a pick.
        QCOMPARE(picks.size(), 0);
        // Emitted by hand because Qt sends "activated" only for a user's choice, not when code
        // changes the index.
        Q_EMIT filter.box()->activated(2);
        Q_EMIT filter.box()->activated(0);
        QCOMPARE(picks.size(), 2);
        QCOMPARE(picks[0][0].value<QVariant>(), items[1].value);
        QVERIFY(!picks[1][0].value<QVariant>().isValid());
        // An id survives the trip into a QVariant and back, and so does having no id.
        QCOMPARE(FilterBox::idOf(FilterBox::idValue(qint64(7))), std::optional<qint64>(7));
        QCOMPARE(FilterBox::idOf(FilterBox::idValue(std::nullopt)), std::nullopt);
    }

    // A query's three states: the spinner, "加载失败", then the list.
    void followsQuery()
    {
        FilterBox filter(QStringLiteral("shop"), QStringLiteral("修理厂"));
        const auto toItem = [](const QString& name) { return FilterBox::Item{name, name}; };
        // A default-constructed state counts as still loading.
        filter.follow(QueryState<QList<QString>>(), QStringLiteral("全部修理厂"), QVariant(), toItem);
        QVERIFY(filter.isLoadingShown());
        filter.follow(QueryState<QList<QString>>::ofError(std::make_exception_ptr(AppError(QStringLiteral("x")))),
                      QStringLiteral("全部修理厂"), QVariant(), toItem);
        QVERIFY(filter.isFailedShown());
        // The same filter is used throughout, so the list must replace the failure shown before
        // it.
        filter.follow(QueryState<QList<QString>>::ofValue({QStringLiteral("一厂")}), QStringLiteral("全部修理厂"),
                      QVariant(), toItem);
        // Index 0 holds "全部修理厂", so the first shop is at 1.
        QCOMPARE(filter.box()->itemText(1), QStringLiteral("一厂"));
        QCOMPARE(filter.box()->accessibleName(), QStringLiteral("修理厂"));
        QCOMPARE(filter.objectName(), QStringLiteral("shopFilter"));
    }
};

VARDELO_TEST_MAIN(FilterBoxTest)
#include "filter_box_test.moc"
