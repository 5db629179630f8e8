/*
 * Prepares the application and fills its main window. startApp sets the locale, translation and
 * font first, then the theme, and last puts a centred label into the host's window if there is
 * one. The QApplication must already exist, because the font and translator are installed on it.
 */
#include "app_host.h"
#include "config/app_theme.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

void applyChineseLocaleAndFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Standard dialogs and buttons in Chinese (确定/取消).
    auto* translator = new QTranslator(qApp);
    // Without the translation file only the Qt texts stay untranslated; the locale and font still
    // apply.
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    // Name the Simplified Chinese families first, or Qt may pick the Japanese glyph forms.
    QFont font = QApplication::font();
    font.setFamilies(appFontFamilies());
    font.setPixelSize(14);
    QApplication::setFont(font);
}

void startApp(AppHost& host)
{
    applyChineseLocaleAndFonts();
    QApplication::setApplicationDisplayName(QString());
    applyAppTheme();
    auto* placeholder = new QLabel(QStringLiteral("Darvenor系统"));
    placeholder->setAlignment(Qt::AlignCenter);
    if (host.window)
        host.window->setCentralWidget(placeholder);
}
