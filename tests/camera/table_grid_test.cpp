// The table grid: its rules (evening out rows, the merged layout's cells, adding and deleting
// rows with their ranges) and the grid on the table extraction page: which layout it picks,
// editing a cell through its dialog, adding and deleting rows, and that every correction reaches
// the export.
#include "features/camera/services/camera_services.h"
#include "widgets/ui/overlay_host.h"
#include "camera/camera_helpers.h"
#include "services/app_context.h"
#include "features/camera/pages/scan/table_extract_page.h"
#include "features/camera/services/scan_tables.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/widgets/table_grid.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "widgets/ui/dialogs.h"

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tablegrid_test {

using Rows = QList<QStringList>;
using Merges = QList<TableMerge>;

// A table of `rows` × `columns` cells named "r.c".
Rows table(int rows, int columns)
{
    Rows out;
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << u"%1.%2"_s.arg(r).arg(c);
        out << row;
    }
    return out;
}

// The drawn cells as "r.c" with ":<columns>x<rows>" for a cell larger than one, in drawing order.
QString describe(const QList<PlacedCell>& cells)
{
    QStringList out;
    for (const PlacedCell& cell : cells) {
        QString text = u"%1.%2"_s.arg(cell.row).arg(cell.column);
        const QSize span(cell.rect.width() / TableGrid::kCellWidth, cell.rect.height() / TableGrid::kCellHeight);
        if (span != QSize(1, 1))
            text += u":%1x%2"_s.arg(span.width()).arg(span.height());
        out << text;
    }
    return out.join(u' ');
}

const QString kGridExport = u"/api/scan/table/export"_s;

struct GridWorld : testsupport::PageWorld {
    GridWorld()
    {
        QList<RouteDef> routes = cameraTestRoutes();
        routes << RouteDef::page(u"/start"_s, [](const PageContext&) { return new QWidget; });
        start({.role = u"driver"_s, .routes = routes, .size = QSize(420, 820),
               .now = QDateTime(QDate(2026, 3, 5), QTime(9, 15, 2))});
        CaptureFlow& flow = CameraServices::of(*app).captureFlow();
        const QString raw = writeFile(flow.reserveScanPage().path, encodedImage(QSize(300, 400)));
        flow.addScanPage(raw, std::nullopt, raw);
        flow.finishScanPageProcessing(raw);
    }
    ~GridWorld() { stop(); }

    ScanTableState& state() const { return CameraServices::of(*app).scanTables().stateOf(CameraServices::of(*app).captureFlow().scanPages()[0].rawPath); }
    TableExtractPage* open(Rows rows, Merges merges = {})
    {
        state().rows = std::move(rows);
        state().merges = std::move(merges);
        state().provider = u"aliyun"_s;
        state().providerLabel = u"阿里云表格识别"_s;
        router->push(u"/camera/scan/table"_s);
        auto* frame = qobject_cast<CameraPageFrame*>(router->currentPage());
        auto* page = frame ? qobject_cast<TableExtractPage*>(frame->child()) : nullptr;
        return settle() ? page : nullptr;
    }
    // Taps the drawn cell starting at (row, column) of the merged layout.
    void tap(TableGrid* grid, int row, int column)
    {
        const std::optional<QRect> rect = grid->cellRect(row, column);
        QVERIFY(rect);
        QTest::mouseClick(grid->canvas(), Qt::LeftButton, {}, rect->translated(TableGrid::kSide, 0).center());
    }
    // The cell editor's field once it is open; null when none opens.
    QPlainTextEdit* editor()
    {
        QPlainTextEdit* field = nullptr;
        waitUntil([&] {
            OverlayEntry* entry = topEntry();
            field = entry ? entry->findChild<QPlainTextEdit*>(u"tableCellField"_s) : nullptr;
            return field != nullptr;
        });
        return field;
    }
    // Presses a button of the open dialog; true once the dialog has gone.
    bool press(const QString& button)
    {
        for (QPushButton* b : topEntry()->findChildren<QPushButton*>())
            if (b->text() == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        return waitUntil([&] { return !topEntry(); });
    }
    bool closed() { return waitUntil([&] { return !topEntry(); }); }
    // True once cell (row, column) of the page's table reads `text`.
    bool cellReads(int row, int column, const QString& text)
    {
        return waitUntil([&] { return state().rows->value(row).value(column) == text; });
    }
};

} // namespace tablegrid_test

using namespace tablegrid_test;

class TableGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows of three, one and two cells become three cells each, in place.
    void normalizeEvensRows()
    {
        Rows rows{{u"a"_s, u"b"_s, u"c"_s}, {u"d"_s}, {u"e"_s, u"f"_s}};
        TableGrid::normalize(rows);
        QCOMPARE(rows, (Rows{{u"a"_s, u"b"_s, u"c"_s}, {u"d"_s, u""_s, u""_s}, {u"e"_s, u"f"_s, u""_s}}));
        Rows none;
        TableGrid::normalize(none);
        QVERIFY(none.isEmpty());
    }

    void mergedLayout_data()
    {
        QTest::addColumn<Merges>("merges");
        QTest::addColumn<QString>("cells");
        QTest::newRow("no ranges") << Merges{} << u"0.0 0.1 0.2 1.0 1.1 1.2 2.0 2.1 2.2"_s;
        QTest::newRow("header range") << Merges{{0, 1, 1, 2}} << u"0.0 0.1:2x1 1.0 1.1 1.2 2.0 2.1 2.2"_s;
        QTest::newRow("clamped to the table") << Merges{{1, 1, 5, 5}} << u"0.0 0.1 0.2 1.0 1.1:2x2 2.0"_s;
        QTest::newRow("r at the row count") << Merges{{3, 0, 1, 2}} << u"0.0 0.1 0.2 1.0 1.1 1.2 2.0 2.1 2.2"_s;
        QTest::newRow("c at the column count") << Merges{{0, 3, 2, 1}} << u"0.0 0.1 0.2 1.0 1.1 1.2 2.0 2.1 2.2"_s;
        QTest::newRow("spans below one") << Merges{{0, 0, 0, -2}} << u"0.0 0.1 0.2 1.0 1.1 1.2 2.0 2.1 2.2"_s;
        // The later range replaces the earlier at its top-left cell; the earlier's covered
        // cells stay hidden.
        QTest::newRow("same top-left cell") << Merges{{0, 0, 2, 2}, {0, 0, 1, 1}} << u"0.0 0.2 1.2 2.0 2.1 2.2"_s;
        // A range starting on a covered cell is not drawn, nor are the cells it covers.
        QTest::newRow("starts on a covered cell") << Merges{{0, 0, 1, 2}, {0, 1, 2, 1}}
                                                  << u"0.0:2x1 0.2 1.0 1.2 2.0 2.1 2.2"_s;
        // A range before the table hides nothing.
        QTest::newRow("row -1") << Merges{{-1, 0, 2, 2}} << u"0.0 0.1 0.2 1.0 1.1 1.2 2.0 2.1 2.2"_s;
        QTest::newRow("column -1") << Merges{{1, -1, 1, 3}} << u"0.0 0.1 0.2 1.0 1.1 1.2 2.0 2.1 2.2"_s;
    }
    // A 3 × 3 table: which cells are drawn, how large, each at column × 112, row × 52; row 0
    // as header cells.
    void mergedLayout()
    {
        QFETCH(Merges, merges);
        QFETCH(QString, cells);
        const QList<PlacedCell> drawn = TableGrid::mergedCells(table(3, 3), merges);
        QCOMPARE(describe(drawn), cells);
        for (const PlacedCell& cell : drawn) {
            QCOMPARE(cell.rect.topLeft(), QPoint(cell.column * 112, cell.row * 52));
            QCOMPARE(cell.header, cell.row == 0);
        }
    }

    void deleteRowMovesRanges_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Merges>("merges");
        QTest::addColumn<Merges>("expected");
        QTest::newRow("covering two rows, one column: dropped") << 1 << Merges{{0, 0, 2, 1}} << Merges{};
        QTest::newRow("spanning over: one row less") << 1 << Merges{{0, 0, 3, 2}} << Merges{{0, 0, 2, 2}};
        QTest::newRow("below: moves up") << 1 << Merges{{3, 1, 1, 2}} << Merges{{2, 1, 1, 2}};
        QTest::newRow("above: unchanged") << 2 << Merges{{0, 0, 2, 2}} << Merges{{0, 0, 2, 2}};
        QTest::newRow("starting on it: dropped") << 2 << Merges{{2, 0, 2, 2}} << Merges{};
        QTest::newRow("spanning over, wide: stays one row high") << 1 << Merges{{0, 0, 2, 2}} << Merges{{0, 0, 1, 2}};
        QTest::newRow("before the table: unchanged") << 1 << Merges{{-1, 0, 1, 2}} << Merges{{-1, 0, 1, 2}};
        QTest::newRow("in order") << 2 << Merges{{4, 0, 1, 2}, {2, 1, 1, 2}, {0, 0, 1, 2}, {1, 0, 3, 1}}
                                  << Merges{{3, 0, 1, 2}, {0, 0, 1, 2}, {1, 0, 2, 1}};
    }
    // Deleting a row of a 5 × 3 table removes it and refills the range list.
    void deleteRowMovesRanges()
    {
        QFETCH(int, row);
        QFETCH(Merges, merges);
        QFETCH(Merges, expected);
        Rows rows = table(5, 3);
        TableGrid::deleteRow(rows, merges, row);
        QCOMPARE(merges, expected);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[row - 1][0], u"%1.0"_s.arg(row - 1));
        QCOMPARE(rows[row][0], u"%1.0"_s.arg(row + 1));
    }

    // A row as long as the first (after evening out); one cell when there are no rows.
    void appendRowTakesTheFirstRowsLength()
    {
        Rows rows{{u"a"_s}, {u"b"_s, u"c"_s, u"d"_s, u"e"_s}};
        TableGrid::appendRow(rows);
        QCOMPARE(rows.last(), QStringList(QList<QString>(4)));
        QCOMPARE(rows[0].size(), 4);
        Rows none;
        TableGrid::appendRow(none);
        QCOMPARE(none, (Rows{{u""_s}}));
    }

    void layoutChoice_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("plain");
        QTest::newRow("120 × 20") << 120 << 20 << false;
        QTest::newRow("121 rows") << 121 << 2 << true;
        QTest::newRow("21 columns") << 3 << 21 << true;
        QTest::newRow("21 columns, header only") << 1 << 21 << true;
    }
    // Large tables are the plain grid without ranges; a header alone shows the notice.
    void layoutChoice()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(bool, plain);
        GridWorld w;
        TableExtractPage* page = w.open(table(rows, columns), {{0, 0, 2, 2}});
        QVERIFY(page);
        TableGrid* grid = page->grid();
        QCOMPARE(grid->isPlain(), plain);
        if (!plain) {
            QCOMPARE(grid->cellRect(0, 0), QRect(0, 0, 224, 104));
            QCOMPARE(grid->canvas()->size(), QSize(12 + columns * 112 + 32 + 12, rows * 52));
            QCOMPARE(grid->deleteButtons().size(), rows - 1);
            return;
        }
        QCOMPARE(grid->cellRect(0, 0), QRect(0, 0, 112, 52)); // ranges ignored
        QCOMPARE(grid->plainHeader()->cells().size(), columns);
        const bool headerOnly = rows == 1;
        QCOMPARE(grid->headerOnlyNotice()->isVisible(), headerOnly);
        QCOMPARE(grid->headerOnlyNotice()->text(), u"只识别到表头，没有数据行"_s);
        QCOMPARE(grid->plainRows()->isVisible(), !headerOnly);
        QCOMPARE(grid->plainRows()->model()->rowCount(), rows - 1);
        QCOMPARE(grid->plainRows()->model()->columnCount(), columns + 1);
    }

    // Tapping a cell opens "修改单元格"; "保存" stores the text trimmed, "取消" and Esc keep the
    // old text. An edited top-left cell of a range shows over the whole range.
    void editsACell()
    {
        GridWorld w;
        TableExtractPage* page = w.open({{u"品名"_s, u"数量"_s}, {u"钢丝绳"_s}}, {{0, 0, 1, 2}});
        TableGrid* grid = page->grid();
        w.tap(grid, 1, 1);
        QPlainTextEdit* field = w.editor();
        QVERIFY(field);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->placeholderText(), u"单元格内容"_s);
        w.snapshot(u"table_grid_editor"_s);
        field->insertPlainText(u"  新值 "_s); // typed: the field held "" and the cursor is at its end
        QVERIFY(w.press(u"保存"_s));
        QVERIFY(w.cellReads(1, 1, u"新值"_s));
        QCOMPARE(w.state().rows->at(1), (QStringList{u"钢丝绳"_s, u"新值"_s}));

        w.tap(grid, 0, 0);
        field = w.editor();
        QVERIFY(field);
        QCOMPARE(field->toPlainText(), u"品名"_s);
        field->clear();
        field->insertPlainText(u"改"_s);
        QVERIFY(w.press(u"取消"_s));
        w.tap(grid, 0, 0);
        QVERIFY(w.editor());
        QTest::keyClick(w.editor(), Qt::Key_Escape);
        QVERIFY(w.closed());
        w.settle();
        QCOMPARE(w.state().rows->at(0)[0], u"品名"_s);

        // Enter makes a new line; the range stays and shows the new text.
        w.tap(grid, 0, 0);
        field = w.editor();
        QTest::keyClick(field, Qt::Key_Return);
        field->insertPlainText(u"规格"_s);
        QVERIFY(w.topEntry());
        QVERIFY(w.press(u"保存"_s));
        QVERIFY(w.cellReads(0, 0, u"品名\n规格"_s));
        QCOMPARE(w.state().merges, (Merges{{0, 0, 1, 2}}));
        QCOMPARE(grid->cellRect(0, 0), QRect(0, 0, 224, 52));
    }

    // "加一行" on rows of 4 appends four empty cells; the note counts the new row.
    void addsARow()
    {
        GridWorld w;
        TableExtractPage* page = w.open({{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}});
        QTest::mouseClick(page->addRowButton(), Qt::LeftButton);
        w.settle();
        QCOMPARE(w.state().rows->size(), 3);
        QCOMPARE(w.state().rows->last(), QStringList(QList<QString>(4)));
        QCOMPARE(page->grid()->rowCount(), 3);
        QCOMPARE(page->grid()->deleteButtons().size(), 2);
        QCOMPARE(page->noteText()->text(), u"3 行 · 点格子可修改"_s);
    }

    // A deleted row and an edited cell are in the export, the ranges moved with the rows.
    void correctionsReachTheExport()
    {
        GridWorld w;
        auto* saver = new FakeFileSaverIO;
        w.app->fileSaver().init(std::unique_ptr<FileSaverIO>(saver));
        w.server.on("POST", kGridExport, FakeResponse::bytes("PK\x03\x04 sheets", "application/octet-stream"));
        TableExtractPage* page = w.open({{u"品名"_s, u"数量"_s}, {u"钢丝绳"_s, u"2"_s}, {u"滤芯"_s, u"12"_s}},
                                        {{2, 0, 1, 2}});
        TableGrid* grid = page->grid();
        QCOMPARE(grid->deleteButtons()[0]->toolTip(), u"删除这一行"_s);
        QTest::mouseClick(grid->deleteButtons()[0], Qt::LeftButton); // row 1, no question asked
        w.settle();
        QVERIFY(!w.topEntry());
        QCOMPARE(grid->rowCount(), 2);
        w.tap(grid, 1, 0);
        QTest::keyClicks(w.editor(), u"-01"_s);
        QVERIFY(w.press(u"保存"_s));
        QVERIFY(w.cellReads(1, 0, u"滤芯-01"_s));
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"已导出 1 张表格"_s));
        const QList<FakeRequest> sent = w.server.requests("POST", kGridExport);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].body, QByteArray(R"({"sheets":[{"name":"第1页","rows":[["品名","数量"],["滤芯-01","12"]],)"
                                          R"("merges":[{"r":1,"c":0,"rowspan":1,"colspan":2}]}]})"));
    }

    // The plain grid's delete slot removes its row; an edit there reaches the rows.
    void plainGridEdits()
    {
        GridWorld w;
        TableExtractPage* page = w.open(table(130, 3));
        TableGrid* grid = page->grid();
        QTableView* view = grid->plainRows();
        const QModelIndex remove = view->model()->index(0, 3);
        QCOMPARE(remove.data(Qt::ToolTipRole).toString(), u"删除这一行"_s);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(remove).center());
        w.settle();
        QCOMPARE(w.state().rows->size(), 129);
        QCOMPARE(w.state().rows->at(1)[0], u"2.0"_s);
        const QModelIndex cell = view->model()->index(0, 1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QPlainTextEdit* field = w.editor();
        QVERIFY(field);
        QCOMPARE(field->toPlainText(), u"2.1"_s);
        field->setPlainText(u"x"_s);
        QVERIFY(w.press(u"保存"_s));
        QVERIFY(w.cellReads(1, 1, u"x"_s));
        QCOMPARE(view->model()->index(0, 1).data().toString(), u"x"_s);
        w.snapshot(u"table_grid_plain"_s);
    }

    // Screen readers find every drawn cell by its text, can press it, and read the delete
    // buttons; a keyboard reaches the cells (arrows, Enter).
    void accessibleCells()
    {
        GridWorld w;
        Rows rows = table(6, 5);
        rows[0] = QStringList{u"品名"_s, u"规格"_s, u"数量"_s, u"单价"_s, u"备注"_s};
        TableExtractPage* page = w.open(rows, {{0, 3, 1, 2}, {2, 0, 3, 1}});
        w.snapshot(u"table_grid_merged"_s);
        TableCanvas* canvas = page->grid()->canvas();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(canvas);
        QVERIFY(iface);
        const int cells = int(canvas->cells().size());
        QCOMPARE(cells, 30 - 1 - 2);
        int buttons = 0;
        for (int i = cells; i < iface->childCount(); ++i)
            buttons += iface->child(i)->state().invisible ? 0 : 1;
        QCOMPARE(buttons, 5);
        QAccessibleInterface* first = iface->child(0);
        QCOMPARE(first->role(), QAccessible::Cell);
        QCOMPARE(first->text(QAccessible::Name), u"品名"_s);
        QCOMPARE(iface->child(3)->text(QAccessible::Name), u"单价"_s);
        QCOMPARE(iface->child(cells)->text(QAccessible::Name), u"删除这一行"_s);
        QCOMPARE(iface->child(cells)->role(), QAccessible::Button);
        QCOMPARE(iface->childAt(canvas->mapToGlobal(QPoint(12 + 5, 5)).x(), canvas->mapToGlobal(QPoint(12 + 5, 5)).y()),
                 first);
        first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QPlainTextEdit* field = w.editor();
        QVERIFY(field);
        QCOMPARE(field->toPlainText(), u"品名"_s);
        QVERIFY(w.press(u"取消"_s));

        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Down);
        QTest::keyClick(canvas, Qt::Key_Return);
        field = w.editor();
        QVERIFY(field);
        QCOMPARE(field->toPlainText(), u"1.0"_s);
        QVERIFY(w.press(u"取消"_s));
    }
};

VARDELO_TEST_MAIN(TableGridTest)
#include "table_grid_test.moc"
