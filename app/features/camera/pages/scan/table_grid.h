#pragma once
// The slot where a page's recognised table is shown: the header row and the data rows, shorter
// rows filled out with empty cells, merged ranges drawn as one cell (clamped to the table,
// a range over cells another range already covers left out). Read-only for now.
#include "app_export.h"
#include "features/camera/services/table_ocr_service.h"

#include <QTableWidget>

class APP_EXPORT TableGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 112;
    static constexpr int kCellHeight = 52;

    explicit TableGrid(QWidget* parent = nullptr);
    void setTable(const QList<QStringList>& rows, const QList<TableMerge>& merges);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void paintColours();
};
