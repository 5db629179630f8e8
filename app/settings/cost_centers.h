#pragma once
// The operating company's cost centres, in the order the picker lists them. The table is data
// installed with the program, not code: a JSON array of {"code", "name"} objects whose place
// is a deployment setting (see resolvePath).
#include "app_export.h"

#include <QList>
#include <QString>

struct APP_EXPORT CostCenter {
    QString code; // "2566" and six digits, or "2566XN" and four digits
    QString name; // unit path, levels joined by "-"

    bool operator==(const CostCenter&) const = default;
};

class APP_EXPORT CostCenters {
public:
    CostCenters() = delete;

    static constexpr const char* envVariable = "VARDELO_COST_CENTERS";
    static constexpr const char* fileName = "cost_centers.json";

    // The table of this run, read once from resolvePath(). Empty when the file is missing or
    // unreadable (a warning says why).
    static const QList<CostCenter>& table();
    // Tests only: replace the table of this run; reset() reads the file again on next use.
    static void setTable(QList<CostCenter> entries);
    static void reset();

    // VARDELO_COST_CENTERS, else "cost_centers" in the [data] section of api.ini in the user's
    // configuration folder, else of api.ini beside the executable, else cost_centers.json
    // beside the executable. A relative path in api.ini is taken from the folder of that file.
    static QString resolvePath();

    // Reads a table file. Entries without a text "code" and "name" are skipped; a file that is
    // missing, unreadable or not a JSON array gives an empty list. Every problem is logged.
    static QList<CostCenter> load(const QString& path);
    static QList<CostCenter> parse(const QByteArray& json, const QString& source = {});
};
