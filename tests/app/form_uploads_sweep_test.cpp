// Every page of the route table that adds photos to a form, found by what it registers with
// the kit (an UploadSource under a FormSubmit), not by a list kept here: while a photo still
// uploads, the form's submit sends nothing and says "照片上传中，请稍候"; once the photo is
// in, a form that sends carries it. A photo the server refuses stays as a tile with 重试: the
// form does not send past it, and a retry that succeeds puts the photo in.
#include "support/held_picture.h"
#include "support/page_world.h"
#include "support/test_main.h"

#include "core/spawn.h"
#include "program/routes.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QAtomicInt>
#include <QBuffer>
#include <QImageWriter>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>

using testsupport::PageWorld;

namespace {

void collectLocations(const QList<RouteDef>& routes, QStringList* out)
{
    static const QRegularExpression param(QStringLiteral(":[A-Za-z_]+"));
    for (const RouteDef& route : routes) {
        collectLocations(route.children, out);
        // The camera section takes its pictures from the device, for no form.
        if (route.pattern.isEmpty() || route.pattern.startsWith(QLatin1String("/camera")))
            continue;
        QString location = route.pattern;
        location.replace(param, QStringLiteral("1"));
        if (!out->contains(location))
            out->append(location);
    }
}

QString writeJpeg(const QTemporaryDir& dir, const QString& name)
{
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    const QString path = dir.filePath(name);
    image.save(path, "JPEG", 90);
    return path;
}

// The writes a form sent (everything but the photo uploads) from request `from` on.
QList<FakeRequest> writesSince(const FakeServer& server, qsizetype from)
{
    QList<FakeRequest> out;
    const QList<FakeRequest> all = server.requests();
    for (qsizetype i = from; i < all.size(); ++i)
        if ((all[i].method == "POST" || all[i].method == "PUT") && all[i].path != u"/api/upload/single")
            out << all[i];
    return out;
}

// The controls of a page that add photos from files (a camera's take none here).
QList<UploadSource*> diskSources(QWidget* page)
{
    QList<UploadSource*> out;
    for (UploadSource* source : page->findChildren<UploadSource*>())
        if (source->picksFromDisk())
            out << source;
    return out;
}

struct Form {
    QString location;
    int source = 0; // which of the page's upload sources
};

// The forms of every page in the route table that add photos (found by their UploadSource).
QList<Form> formsWithPhotos(PageWorld& w)
{
    QStringList locations;
    collectLocations(appRoutes(), &locations);
    QList<Form> forms;
    for (const QString& location : std::as_const(locations)) {
        w.router->go(location);
        w.settle();
        QWidget* page = w.router->currentPage();
        if (!page)
            continue;
        const QList<UploadSource*> sources = diskSources(page);
        for (int i = 0; i < sources.size(); ++i)
            forms << Form{location, i};
    }
    return forms;
}

// Opens the form's page once it has taken its answers; its photo control, or none.
UploadSource* openForm(PageWorld& w, const Form& f)
{
    w.router->go(f.location);
    if (!w.settle() || !w.router->currentPage())
        return nullptr;
    return diskSources(w.router->currentPage()).value(f.source);
}

// Takes every write; every read finds nothing.
void answerEverything(FakeServer& server)
{
    server.setFallback([](const FakeRequest& r) {
        if (r.method == "GET")
            return FakeResponse::json(R"({"code":200,"msg":"ok","data":null})");
        return FakeResponse::json(R"({"code":200,"msg":"ok","data":{"id":1}})");
    });
}

testsupport::WorldOptions adminWorld()
{
    testsupport::WorldOptions options;
    options.role = QStringLiteral("admin");
    options.routes = appRoutes();
    options.size = QSize(1100, 900);
    return options;
}

} // namespace

class FormUploadsSweepTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFormWaitsForItsPhotos();
    void everyRefusedPhotoStaysForARetry();
    void everyFormHoldsAPickWhileItsPhotosAreRead();
};

void FormUploadsSweepTest::everyFormWaitsForItsPhotos()
{
    QTemporaryDir pictures;
    PageWorld w;
    auto gate = std::make_shared<std::shared_ptr<FakeGate>>(FakeGate::create());
    auto gateMutex = std::make_shared<QMutex>();
    w.server.onHandler("POST", QStringLiteral("/api/upload/single"), [gate, gateMutex](const FakeRequest& r) {
        QMutexLocker lock(gateMutex.get());
        return FakeResponse::json(QStringLiteral(R"({"code":200,"msg":"ok","data":{"url":"/uploads/%1"}})")
                                      .arg(r.uploadFileName())
                                      .toUtf8())
            .heldBy(*gate);
    });
    answerEverything(w.server);
    QVERIFY(w.start(adminWorld()));

    const QList<Form> forms = formsWithPhotos(w);
    for (const Form& f : forms) {
        w.router->go(f.location);
        w.settle();
        UploadSource* source = diskSources(w.router->currentPage()).value(f.source);
        // An upload nobody waits for would be sent after its form.
        FormSubmit* form = FormSubmit::of(source);
        QVERIFY2(form, qPrintable(f.location + QStringLiteral(": photos added outside any form")));
        QVERIFY2(form->button(), qPrintable(f.location + QStringLiteral(": the form's button does not submit through it")));
    }
    // The photo forms of the repair orders, inspections, hazards, dispatch, external repair,
    // machinery, safety and vehicle archive subsystems, at least.
    QVERIFY2(forms.size() >= 12, qPrintable(QString::number(forms.size())));

    QStringList found;
    for (const Form& f : std::as_const(forms))
        found << f.location;
    qInfo().noquote() << "forms with photos:" << found.join(u' ');
    int posted = 0;
    for (const Form& f : std::as_const(forms)) {
        const QString where = f.location + QStringLiteral(" #") + QString::number(f.source);
        UploadSource* source = openForm(w, f);
        QVERIFY2(source, qPrintable(where));
        QWidget* page = w.router->currentPage();
        FormSubmit* form = FormSubmit::of(source);
        w.dropSnacks();
        {
            QMutexLocker lock(gateMutex.get());
            *gate = FakeGate::create();
        }
        const QString name = QStringLiteral("sweep%1.jpg").arg(f.source);
        w.platform.filePicker.answers << QList<FilePicker::Picked>{
            FilePicker::Picked{writeJpeg(pictures, name), name, 0}};
        const int uploadsBefore = w.server.count("POST", QStringLiteral("/api/upload/single"));
        QCoro::Task<void> picking = source->pickFromDisk();
        QVERIFY2(w.server.waitFor([&] {
            return w.server.count("POST", QStringLiteral("/api/upload/single")) > uploadsBefore;
        }), qPrintable(where));
        QVERIFY2(form->uploads() > 0, qPrintable(where));

        // Held: the form refuses and sends nothing.
        const qsizetype before = w.server.requests().size();
        QCoro::waitFor(form->submit());
        QVERIFY2(w.snackReads(FormSubmit::uploadingText()), qPrintable(where));
        w.settle();
        QVERIFY2(writesSince(w.server, before).isEmpty(), qPrintable(where));

        // Released: the photo is in, and whatever the form sends carries it.
        {
            QMutexLocker lock(gateMutex.get());
            (*gate)->open();
        }
        QCoro::waitFor(std::move(picking));
        QVERIFY2(w.waitUntil([&] { return form->uploads() == 0; }), qPrintable(where));
        const qsizetype released = w.server.requests().size();
        // Not waited for: a form may ask for a confirmation first (left open, closed by the next go()).
        spawn(page, form->submit());
        QVERIFY2(w.waitUntil([&] { return !form->isSending() || w.topEntry(); }), qPrintable(where));
        w.settle();
        const QList<FakeRequest> writes = writesSince(w.server, released);
        if (!writes.isEmpty()) {
            ++posted;
            QVERIFY2(writes.first().body.contains(("/uploads/" + name).toUtf8()),
                     qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(writes.first().body)));
        }
        w.platform.filePicker.answers.clear();
    }
    // The forms that need nothing typed (the staff check-in, a rectification needs its text) send
    // at once; the others stop at their first empty field, which the check above leaves alone.
    qInfo().noquote() << "forms that sent:" << posted;
    QVERIFY(posted >= 1);
}

void FormUploadsSweepTest::everyRefusedPhotoStaysForARetry()
{
    QTemporaryDir pictures;
    PageWorld w;
    auto refuse = std::make_shared<QAtomicInt>(1);
    w.server.onHandler("POST", QStringLiteral("/api/upload/single"), [refuse](const FakeRequest& r) {
        if (refuse->loadRelaxed())
            return FakeResponse::json(R"({"code":500,"msg":"存储空间不足"})");
        return FakeResponse::json(QStringLiteral(R"({"code":200,"msg":"ok","data":{"url":"/uploads/%1"}})")
                                      .arg(r.uploadFileName())
                                      .toUtf8());
    });
    answerEverything(w.server);
    QVERIFY(w.start(adminWorld()));

    const QList<Form> forms = formsWithPhotos(w);
    QVERIFY2(forms.size() >= 12, qPrintable(QString::number(forms.size())));
    for (const Form& f : forms) {
        const QString where = f.location + QStringLiteral(" #") + QString::number(f.source);
        UploadSource* source = openForm(w, f);
        QVERIFY2(source, qPrintable(where));
        QWidget* page = w.router->currentPage();
        FormSubmit* form = FormSubmit::of(source);
        QVERIFY2(form, qPrintable(where));
        refuse->storeRelaxed(1);
        const QString name = QStringLiteral("refused%1.jpg").arg(f.source);
        w.platform.filePicker.answers << QList<FilePicker::Picked>{
            FilePicker::Picked{writeJpeg(pictures, name), name, 0}};
        QCoro::waitFor(source->pickFromDisk());
        QVERIFY2(w.waitUntil([&] { return form->uploads() == 0; }), qPrintable(where));

        // Refused: the photo stays as a failed tile, and the form does not send past it.
        QVERIFY2(form->failedUploads() == 1, qPrintable(where));
        QAbstractButton* retry = nullptr;
        QVERIFY2(w.waitUntil([&] {
            // Shown in the form (a page whose record did not load keeps its form out of view).
            for (QAbstractButton* b : page->findChildren<QAbstractButton*>(QStringLiteral("retryUpload")))
                if (!b->isHidden())
                    retry = b;
            return retry != nullptr;
        }), qPrintable(where + QStringLiteral(": no 重试 shown")));
        w.dropSnacks();
        const qsizetype before = w.server.requests().size();
        QCoro::waitFor(form->submit());
        QVERIFY2(w.snackReads(FormSubmit::failedText()), qPrintable(where));
        w.settle();
        QVERIFY2(writesSince(w.server, before).isEmpty(), qPrintable(where));

        // Retried against a server that takes it: the photo is in and the form may send.
        refuse->storeRelaxed(0);
        const int uploadsBefore = w.server.count("POST", QStringLiteral("/api/upload/single"));
        retry->click();
        QVERIFY2(w.waitUntil([&] {
            return form->failedUploads() == 0 && form->uploads() == 0
                && w.server.count("POST", QStringLiteral("/api/upload/single")) == uploadsBefore + 1;
        }), qPrintable(where));
        w.settle();
        for (QWidget* tile : page->findChildren<QWidget*>(QStringLiteral("failedUploadTile")))
            QVERIFY2(tile->isHidden(), qPrintable(where));
        w.platform.filePicker.answers.clear();
    }
}

// Several photos picked at once, the first still being read (its file waits for the test): the
// form already refuses, and sends nothing, before anything of the pick uploads. Once every file
// is read and uploaded, what the form sends carries each photo the pick uploaded.
void FormUploadsSweepTest::everyFormHoldsAPickWhileItsPhotosAreRead()
{
    QTemporaryDir pictures;
    PageWorld w;
    w.server.onHandler("POST", QStringLiteral("/api/upload/single"), [](const FakeRequest& r) {
        return FakeResponse::json(QStringLiteral(R"({"code":200,"msg":"ok","data":{"url":"/uploads/%1"}})")
                                      .arg(r.uploadFileName())
                                      .toUtf8());
    });
    answerEverything(w.server);
    QVERIFY(w.start(adminWorld()));

    QFile sample(writeJpeg(pictures, QStringLiteral("sample.jpg")));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray jpeg = sample.readAll();
    const QList<Form> forms = formsWithPhotos(w);
    QVERIFY2(forms.size() >= 12, qPrintable(QString::number(forms.size())));
    int posted = 0;
    for (const Form& f : forms) {
        const QString where = f.location + QStringLiteral(" #") + QString::number(f.source);
        UploadSource* source = openForm(w, f);
        QVERIFY2(source, qPrintable(where));
        QWidget* page = w.router->currentPage();
        FormSubmit* form = FormSubmit::of(source);
        QVERIFY2(form, qPrintable(where));
        w.dropSnacks();
        const QString tag = QStringLiteral("held%1_").arg(f.source);
        testsupport::HeldPicture held(pictures.filePath(tag + QStringLiteral("a.jpg")), jpeg);
        QVERIFY(held.made());
        w.platform.filePicker.answers << QList<FilePicker::Picked>{
            FilePicker::Picked{held.path(), tag + QStringLiteral("a.jpg"), 0},
            FilePicker::Picked{writeJpeg(pictures, tag + QStringLiteral("b.jpg")), tag + QStringLiteral("b.jpg"), 0},
            FilePicker::Picked{writeJpeg(pictures, tag + QStringLiteral("c.jpg")), tag + QStringLiteral("c.jpg"), 0}};
        const qsizetype start = w.server.requests().size();
        QCoro::Task<void> picking = source->pickFromDisk();
        QVERIFY2(w.waitUntil([&] { return held.isBeingRead(); }), qPrintable(where));

        // The first photo is still being read: nothing of the pick is in the form yet.
        const qsizetype before = w.server.requests().size();
        QCoro::waitFor(form->submit());
        QVERIFY2(w.snackReads(FormSubmit::uploadingText()), qPrintable(where));
        QVERIFY2(w.settle(), qPrintable(where));
        QVERIFY2(writesSince(w.server, before).isEmpty(), qPrintable(where));

        held.release();
        QCoro::waitFor(std::move(picking));
        QVERIFY2(w.waitUntil([&] { return form->uploads() == 0; }), qPrintable(where));
        QStringList uploaded;
        const QList<FakeRequest> all = w.server.requests();
        for (qsizetype i = start; i < all.size(); ++i)
            if (all[i].path == u"/api/upload/single")
                uploaded << all[i].uploadFileName();
        QVERIFY2(!uploaded.isEmpty() && uploaded.first().startsWith(tag + QStringLiteral("a")),
                 qPrintable(where + QStringLiteral(": ") + uploaded.join(u' ')));
        const qsizetype released = w.server.requests().size();
        spawn(page, form->submit());
        QVERIFY2(w.waitUntil([&] { return !form->isSending() || w.topEntry(); }), qPrintable(where));
        w.settle();
        const QList<FakeRequest> writes = writesSince(w.server, released);
        if (!writes.isEmpty()) {
            ++posted;
            QCOMPARE(writes.size(), 1);
            for (const QString& name : std::as_const(uploaded))
                QVERIFY2(writes.first().body.contains(("/uploads/" + name).toUtf8()),
                         qPrintable(where + QStringLiteral(": ") + name + QStringLiteral(" missing from ")
                                    + QString::fromUtf8(writes.first().body)));
        }
        w.platform.filePicker.answers.clear();
    }
    QVERIFY(posted >= 1);
}

VARDELO_TEST_MAIN(FormUploadsSweepTest)
#include "form_uploads_sweep_test.moc"
