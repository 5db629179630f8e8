/*
 * Runs the kit's widgets against a real Store and a real preferences file and checks what ends up
 * on screen or on disk. A fake query, steered by two globals, takes an AsyncView through loading,
 * error, retry and reload. A table checks how prefixedFailure joins a prefix to a message, a
 * temporary folder shows the palette being restored and saved, and a discarded row is followed
 * until it is deleted.
 */
#include "support/test_main.h"

#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "providers/theme_provider.h"
#include "services/preferences.h"
#include "state/store.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/scroll_column.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <QCoro/QCoroTimer>

// The kit's views connected to the store: a query shown by AsyncView, the palette notifier.
class KitStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The active palette is process-wide, so without this the one picked by the palette test would
    // stay for whatever runs next.
    void cleanup() { AppColors::setActive(AppPalette::darkGold()); }
    void asyncViewFollowsQuery();
    void errorPrefixNotRepeated_data();
    void errorPrefixNotRepeated();
    void paletteProviderUsesContextFolder();
    void discardedWidgetGoesWithItsPage();
};

namespace {
// Counts starts of the query, which shows a refetch even when the view's state does not change.
int g_fetches = 0;
// True at first so that the first fetch fails. asyncViewFollowsQuery turns it off and nothing
// turns it on again, so another user of this query has to set it itself.
bool g_fail = true;
const QueryDef<QString> plateProvider{"plateProvider", [](Deps&) -> QCoro::Task<QString> {
    ++g_fetches;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // answers on a later turn, as a server does
    if (g_fail)
        throw AppError(QStringLiteral("网络连接超时"));
    co_return QStringLiteral("蒙K·A1234");
}};
} // namespace

void KitStateTest::asyncViewFollowsQuery()
{
    // Declared before the view so that it is destroyed after it.
    Store store;
    auto* label = new QLabel;
    AsyncView view(label);
    auto render = [&] {
        view.render(store.read(plateProvider), [&](const QString& plate) { label->setText(plate); });
    };
    store.watch(plateProvider, &view, render);
    render();
    // No event loop has run since the read, so the query is still in its sleep. The QTRY below
    // runs the loop and lets it fail.
    QCOMPARE(view.state(), AsyncView::State::Loading);
    QTRY_COMPARE(view.state(), AsyncView::State::Error);
    QCOMPARE(view.errorText(), QString("加载失败: 网络连接超时"));

    g_fail = false;
    // The view only signals the wish to retry; the refetch comes from this connection.
    connect(&view, &AsyncView::retryRequested, &view, [&] { store.invalidate(plateProvider); });
    view.retryButton()->click();
    QTRY_COMPARE(view.state(), AsyncView::State::Data);
    QCOMPARE(label->text(), QString("蒙K·A1234"));

    // A reload keeps the data on screen until the answer comes.
    const int before = g_fetches;
    store.invalidate(plateProvider);
    render();
    QCOMPARE(view.state(), AsyncView::State::Data);
    // The state was Data before the reload too, so only the counter proves that a new fetch began.
    QTRY_COMPARE(g_fetches, before + 1);
}

void KitStateTest::errorPrefixNotRepeated_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    const QString ascii = QStringLiteral("导出失败: "), full = QStringLiteral("导出失败：");
    QTest::newRow("plain") << ascii << "服务器错误" << "导出失败: 服务器错误";
    QTest::newRow("plain after full-width prefix") << full << "服务器错误" << "导出失败：服务器错误";
    // The message's own colon and spacing are kept, whichever colon the prefix has.
    QTest::newRow("ascii before ascii") << ascii << "导出失败: 服务器无数据返回" << "导出失败: 服务器无数据返回";
    QTest::newRow("ascii before ascii, no space") << ascii << "导出失败:服务器无数据返回" << "导出失败:服务器无数据返回";
    QTest::newRow("ascii before full-width") << ascii << "导出失败：服务器无数据返回" << "导出失败：服务器无数据返回";
    QTest::newRow("ascii before full-width, space") << ascii << "导出失败： 服务器无数据返回"
                                                    << "导出失败： 服务器无数据返回";
    QTest::newRow("full-width before ascii") << full << "导出失败: 文件保存失败" << "导出失败: 文件保存失败";
    QTest::newRow("full-width before full-width") << full << "导出失败：文件保存失败" << "导出失败：文件保存失败";
    QTest::newRow("prefix without space or colon") << "导出失败" << "导出失败：文件保存失败" << "导出失败：文件保存失败";
    QTest::newRow("space before the colon") << ascii << "导出失败 ：超时" << "导出失败 ：超时";
    QTest::newRow("different prefix") << ascii << "下载失败：服务器错误 500" << "导出失败: 下载失败：服务器错误 500";
    // The word counts as a repeated prefix only when a colon follows it. Here 次 follows, so the
    // prefix is still added.
    QTest::newRow("word continues without colon") << ascii << "导出失败次数过多" << "导出失败: 导出失败次数过多";
    QTest::newRow("word later in the message") << ascii << "文件导出失败：磁盘已满" << "导出失败: 文件导出失败：磁盘已满";
    QTest::newRow("message is the bare word") << ascii << "导出失败" << "导出失败";
    // With nothing after the word, the colon is dropped as well, the same result as for an empty
    // message.
    QTest::newRow("message is the word and colon") << full << "导出失败: " << "导出失败";
    QTest::newRow("empty message") << ascii << "" << "导出失败";
    QTest::newRow("empty prefix") << "" << "服务器错误" << "服务器错误";
    QTest::newRow("prefix only a colon") << "： " << "服务器错误" << "： 服务器错误";
}

void KitStateTest::errorPrefixNotRepeated()
{
    QFETCH(QString, prefix);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(prefixedFailure(prefix, message), shown);
}

void KitStateTest::paletteProviderUsesContextFolder()
{
    QTemporaryDir dir;
    {
        // The block ends this object before the context opens the same folder.
        Preferences prefs(dir.filePath("preferences.ini"));
        prefs.setString("app_palette_id", "light_green");
    }
    AppContext context({.dataDir = dir.path()});
    Store store(&context);
    ThemeController& controller = store.read(themePaletteProvider);
    QCOMPARE(controller.state().id, QString("dark_gold")); // the active one until restored
    QCoro::waitFor(controller.restore());
    QCOMPARE(AppColors::active().id, QString("light_green"));
    QCoro::waitFor(controller.select(AppPalette::byId(QString("dark_silver"))));
    // A fresh Preferences reads the file, so this proves that select() saved the choice and did
    // not just activate it.
    QCOMPARE(Preferences(dir.filePath("preferences.ini")).stringOr("app_palette_id"),
             QString("dark_silver"));
}

void KitStateTest::discardedWidgetGoesWithItsPage()
{
    // Out of the page at once; deleted on the next turn.
    auto page = std::make_unique<QWidget>();
    QPointer<QLabel> row = new QLabel(QStringLiteral("旧行"), page.get());
    discardWidget(row, page.get());
    // Checked before any event turn: the label still exists, but without a parent and hidden.
    QVERIFY(row && !row->parent() && row->isHidden());
    QVERIFY(page->findChildren<QLabel*>().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!row);
    page.reset(); // nothing left to touch

    // A page that goes before the next turn takes the row with it.
    page = std::make_unique<QWidget>();
    row = new QLabel(QStringLiteral("旧行"), page.get());
    discardWidget(row, page.get());
    page.reset();
    // The label was no longer a child of the page, so Qt's parent-child deletion alone would not
    // have removed it.
    QVERIFY(!row);
}

VARDELO_TEST_MAIN(KitStateTest)
#include "kit_state_test.moc"
