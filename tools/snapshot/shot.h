#pragma once
// One listed snapshot: who is signed in, which page, and what is done before the grab. Each
// feature lists its shots in its own table (shots_<feature>.cpp); shot_tables.inc names the
// tables and `snapshot --all` renders them all.
#include <QList>
#include <QSize>
#include <QString>

class DemoBackend;

struct Shot {
    QString role;    // demo role to sign in as; "none": signed out
    QString route;   // location to open
    QString click;   // objectName of a control clicked before the grab (opens a dialog, sheet ...);
                     // "a,b" clicks b after a
    QString palette; // palette id, "light" or "dark"; empty: the run's palette
    QSize size;      // window size; invalid: the run's size

    // role__route[__click-name][__palette][__WxH].png
    QString fileName() const;
};

// QList<Shot> <name>Shots(const DemoBackend&), one per line of shot_tables.inc.
#define SHOT_TABLE(name) QList<Shot> name##Shots(const DemoBackend& backend);
#include "shot_tables.inc"
#undef SHOT_TABLE
