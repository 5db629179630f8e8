// The camera's appearance page: the swatches and the one chosen, choosing recolours the preview's
// buttons at once (texts and surfaces stay), the choice is stored and outlives the page, and
// each swatch is a named button with its chosen state.
#include "camera/camera_helpers.h"
#include "features/camera/pages/appearance_page.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/theme/accent.h"
#include "features/camera/theme/camera_theme.h"
#include "services/preferences.h"
#include "support/page_world.h"
#include "support/test_main.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace appearancetest {

constexpr quint32 kIndigo = 0xFF1565C0;

struct AppearanceWorld : testsupport::PageWorld {
    AppearanceWorld()
    {
        start({.role = u"driver"_s, .routes = cameraTestRoutes()});
    }
    AppearancePage* open()
    {
        router->push(u"/camera/appearance"_s);
        auto* frame = qobject_cast<CameraPageFrame*>(router->currentPage());
        auto* page = frame ? qobject_cast<AppearancePage*>(frame->child()) : nullptr;
        return settle() ? page : nullptr;
    }
    static QList<quint32> chosen(AppearancePage* page)
    {
        QList<quint32> argbs;
        for (AccentSwatchButton* swatch : page->swatches())
            if (swatch->isChecked())
                argbs << swatch->swatch().argb;
        return argbs;
    }
    static AccentSwatchButton* swatchOf(AppearancePage* page, quint32 argb)
    {
        for (AccentSwatchButton* swatch : page->swatches())
            if (swatch->swatch().argb == argb)
                return swatch;
        return nullptr;
    }
    // The colour drawn at (x, y) of `widget`; y < 0 counts from its vertical middle.
    static QColor drawnAt(QWidget* widget, int x, int y = -1)
    {
        const QImage image = widget->grab().toImage();
        return image.pixelColor(x, y < 0 ? image.height() / 2 : y);
    }
};

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace appearancetest

using appearancetest::AppearanceWorld;

class AppearancePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // All ten in table order, named by their names; the default is the one chosen.
    void swatches()
    {
        AppearanceWorld w;
        AppearancePage* page = w.open();
        QVERIFY(page);
        QCOMPARE(page->swatches().size(), accentSwatches().size());
        for (int i = 0; i < accentSwatches().size(); ++i) {
            AccentSwatchButton* swatch = page->swatches().at(i);
            QCOMPARE(swatch->swatch().argb, accentSwatches().at(i).argb);
            QCOMPARE(swatch->accessibleName(), accentSwatches().at(i).name);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(swatch);
            QVERIFY(a);
            QCOMPARE(a->role(), QAccessible::Button);
            QCOMPARE(a->state().selected, i == 0);
        }
        QCOMPARE(AppearanceWorld::chosen(page), QList<quint32>{kDefaultAccentArgb});
        w.snapshot(u"appearance_default"_s);
    }

    // A tap chooses: exactly one swatch stays chosen, the preview's buttons take the new
    // primary at once while the card's surface keeps its colour; the choice is stored as
    // "accent_argb" and is still chosen when the page opens again.
    void choosing()
    {
        AppearanceWorld w;
        AppearancePage* page = w.open();
        QVERIFY(page);
        const QColor surface = AppearanceWorld::drawnAt(page->previewCard(), 40, 14);
        const QColor gold = buildAppTheme(QColor::fromRgba(kDefaultAccentArgb)).scheme.primary;
        const QColor indigo = buildAppTheme(QColor::fromRgba(appearancetest::kIndigo)).scheme.primary;
        QVERIFY(appearancetest::near(AppearanceWorld::drawnAt(page->primaryPreview(), 12), gold));

        QTest::mouseClick(AppearanceWorld::swatchOf(page, appearancetest::kIndigo), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return AppearanceWorld::chosen(page) == QList<quint32>{appearancetest::kIndigo}; }));
        QVERIFY(w.waitUntil([&] { return appearancetest::near(AppearanceWorld::drawnAt(page->primaryPreview(), 12), indigo); }));
        QCOMPARE(AppearanceWorld::drawnAt(page->previewCard(), 40, 14), surface);
        const std::optional<Json> stored = w.app->preferences().getJson(kAccentPreferenceKey);
        QVERIFY(stored);
        QCOMPARE(stored->get<std::uint64_t>(), std::uint64_t(appearancetest::kIndigo));
        w.snapshot(u"appearance_indigo"_s);

        // The chosen swatch again: nothing changes.
        QTest::mouseClick(AppearanceWorld::swatchOf(page, appearancetest::kIndigo), Qt::LeftButton);
        w.settle();
        QCOMPARE(AppearanceWorld::chosen(page), QList<quint32>{appearancetest::kIndigo});

        QVERIFY(w.router->back());
        w.settle();
        page = w.open();
        QVERIFY(page);
        QCOMPARE(AppearanceWorld::chosen(page), QList<quint32>{appearancetest::kIndigo});
    }
};

VARDELO_TEST_MAIN(AppearancePageTest)
#include "appearance_page_test.moc"
