// Renders the dictation languages settings section into <folder>/dictation-languages-*.png: with
// automatic detection and with a fixed list of three languages.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>

#include "dictation/session/ui/DictationLanguagesSettingsSection.h"
#include "support/Screenshots.h"

using namespace murmela;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const murmela::test::ScreenshotScheme scheme;
    // The argument arrives in the locale's 8-bit encoding; without one the pictures go to the
    // current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = true;

    DictationLanguagePreferences detected;
    detected.autoDetect = true;
    detected.languages = {QStringLiteral("en"), QStringLiteral("ru")};
    // The empty second argument stands where the save callback goes; nothing is clicked here, so
    // there is nothing to save.
    DictationLanguagesSettingsSection automatic(detected, {});
    automatic.resize(560, 360);
    // The &= does not short-circuit: after a failed save the other picture is still taken, and the
    // exit code becomes 1.
    ok &= test::saveScreenshot(automatic, folder, QStringLiteral("dictation-languages-auto"));

    DictationLanguagePreferences fixed;
    fixed.autoDetect = false;
    fixed.languages = {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("uk")};
    DictationLanguagesSettingsSection chosen(fixed, {});
    chosen.resize(560, 360);
    ok &= test::saveScreenshot(chosen, folder, QStringLiteral("dictation-languages-fixed"));
    return ok ? 0 : 1;
}
