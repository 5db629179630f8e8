#pragma once
// One listed snapshot: who is signed in, which page, and what is done before the grab. Each
// feature lists its shots in its own table (shots_<feature>.cpp); shot_tables.inc names the
// tables and `snapshot --all` renders them all.
#include <QList>
#include <QSize>
#include <QString>
#include <functional>

class DemoBackend;
class DemoSession;

// What a page needs that no endpoint gives (a scan session in the camera section, ...): run
// after the sign-in and before the route opens. Its name goes into the file name, so shots of
// one route with and without it are told apart.
struct ShotSetUp {
    QString name;
    std::function<void(DemoSession&)> run;
};

struct Shot {
    QString role;    // demo role to sign in as; "none": signed out
    QString route;   // location to open
    QString click;   // objectName of a control clicked before the grab (opens a dialog, sheet ...);
                     // "a,b" clicks b after a
    QString palette; // palette id, "light" or "dark"; empty: the run's palette
    QSize size;      // window size; invalid: the run's size
    ShotSetUp setUp; // none: the route opens on the program as the shots before left it

    // role__route[__click-name][__palette][__WxH][__set-up].png
    QString fileName() const;
};

// Three scanned pages in the camera section's scan session, for the pages that work on one.
ShotSetUp scanSessionSetUp();

// QList<Shot> <name>Shots(const DemoBackend&), one per line of shot_tables.inc.
#define SHOT_TABLE(name) QList<Shot> name##Shots(const DemoBackend& backend);
#include "shot_tables.inc"
#undef SHOT_TABLE
