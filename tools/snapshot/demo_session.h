#pragma once
// The whole program, started in this process as the host starts it, against the demo
// backend (or a given API host): sign in as a demo role, open a route, wait until the page has
// its data, grab the window. Used by the snapshot tool and the end-to-end tests; a demo and
// test tool, never part of the program.
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class DemoBackend;
class FakeServer;
class QMainWindow;
class QWidget;
class Router;
class Store;
class VardeloApp;
struct Platform;

class DemoSession {
public:
    struct Options {
        QString apiHost;      // empty: a demo backend in this process, serving dataDir
        QString dataDir;      // the demo data set (tests/fixtures/demo)
        Platform* platform = nullptr;
        QSize windowSize{1280, 720}; // the main window's size on a desktop
    };
    explicit DemoSession(Options options);
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    FakeServer* server() const { return m_server.get(); }    // null with an API host
    DemoBackend* backend() const { return m_backend.get(); } // null with an API host
    QMainWindow& window() const { return *m_window; }
    const QString& dataDir() const { return m_options.dataDir; }
    VardeloApp& root() const { return *m_root; }
    Router& router() const;
    Store& store() const;

    // Signs out whoever is signed in, then signs in with the demo account of `role` (or the
    // given phone and password). Throws std::runtime_error with the reason when it fails.
    void signInAs(const QString& role);
    void signIn(const QString& phone, const QString& password);
    void signOut();
    QString signedInRole() const;

    // Goes to `location` and waits until the page has settled. False when the router ended
    // elsewhere (a role guard redirected).
    bool open(const QString& location);
    // Runs the event loop until no request of the program is running for a short while
    // (bounded); false on time-out. Animations that would still run are moved to their end,
    // so what is grabbed next does not depend on timing.
    bool waitSettled(int timeoutMs = 10000);
    // Clicks the first visible widget named `objectName` (a button that opens a dialog, sheet
    // or drawer) and waits until the program has settled. False when none is shown.
    // "<name>#<row>" clicks row <row> (from 0) of the list or table named <name>; "tabs@1"
    // clicks the tab of index 1 of the tab bar named "tabs".
    bool click(const QString& objectName);
    // The first visible widget named `objectName` (the view of "<name>#<row>", the tab bar of
    // "tabs@1"); null when none is shown.
    QWidget* visibleWidget(const QString& objectName) const;
    // Makes a palette active as the palette picker does: a palette id (dark_gold, light_blue
    // ...), or "dark" / "light" for the first of that kind. Throws std::runtime_error naming
    // the ids when there is no such palette.
    void setPalette(const QString& name);
    // Runs the event loop until `condition` holds; false on time-out.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
    QImage grab() const;
    // The demo's camera library (`camera/` of the demo data: pictures and a video stand-in, the
    // collage folder with a collage and its draft, the thumbnail folder) into the program's
    // library, each named and dated by the day its name gives (IMG_{d-1}101542_318.jpg:
    // yesterday at 10:15:42). A draft's "{library}" is the library folder.
    void seedCameraLibrary();

private:
    void finishAnimations() const;

    Options m_options;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<DemoBackend> m_backend;
    std::unique_ptr<QMainWindow> m_window;
    VardeloApp* m_root = nullptr;
};
