// Renders the recording HUD, three times enlarged over a plain desktop, into <folder>/hud-*.png:
// idle, listening and transcribing through the controller; every microphone anchor style in both
// surface themes; the HUD view's recording layout in every equalizer look (and hands-free with
// its glow); every notice, a hint also at two lines; the polish and clipboard popovers above the
// anchor; the quick menu's idle bar above the anchor and its recording and transcribing panels,
// also as opened over a recording and over the transcribing anchor; the HUD settings screen.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDir>
#include <QAbstractButton>
#include <QPainter>
#include <QScrollArea>

#include "dictation/hud/HUDClock.h"
#include "dictation/hud/QtHUDScreens.h"
#include "dictation/hud/RecordingHUD.h"
#include "dictation/hud/ui/HudClipboardPopup.h"
#include "dictation/hud/ui/HudPreview.h"
#include "dictation/hud/ui/HudSettingsView.h"
#include "dictation/hud/ui/RecordingHUDHoverMenu.h"
#include "dictation/hud/ui/RecordingHUDHoverPanelWindow.h"
#include "dictation/hud/ui/RecordingHUDHostingView.h"
#include "dictation/hud/ui/HudLiveCaption.h"
#include "dictation/hud/ui/RecordingHUDPanelWindow.h"
#include "dictation/hud/ui/RecordingHUDPolishPopover.h"
#include "dictation/hud/ui/RecordingHUDView.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/Screenshots.h"

using namespace murmela;

namespace {

// `above` (a popover) is drawn over `shot`, its bottom edge touching the shot's top.
bool save(QPixmap shot, const QString &folder, const QString &name, QPixmap above = {})
{
    // Pixel for pixel: the grabs are already enlarged.
    shot.setDevicePixelRatio(1);
    above.setDevicePixelRatio(1);
    const QSize size(std::max(shot.width(), above.width()) + 120, shot.height() + above.height() + 60);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // A desktop of the scheme's own brightness.
    const bool dark = !test::screenshotSuffix().isEmpty();
    QLinearGradient desktop(0, 0, 0, size.height());
    desktop.setColorAt(0, dark ? QColor(0x1e, 0x25, 0x30) : QColor(0x5b, 0x6e, 0x8c));
    desktop.setColorAt(1, dark ? QColor(0x3a, 0x45, 0x55) : QColor(0x9a, 0xa9, 0xbf));
    painter.fillRect(image.rect(), desktop);
    if (!above.isNull())
        painter.drawPixmap(QPoint((size.width() - above.width()) / 2, 30), above);
    painter.drawPixmap(QPoint((size.width() - shot.width()) / 2, 30 + above.height()), shot);
    painter.end();
    const QString path = test::screenshotPath(folder, name);
    const bool saved = image.save(path);
    qInfo("%s %s", qPrintable(path), saved ? "saved" : "FAILED");
    return saved;
}

QPixmap grabbed(QWidget &widget)
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return widget.grab();
}

class StillLevel final : public QObject
{
};

QString lower(const char *text)
{
    return QString::fromLatin1(text);
}

// The quick menu as the pointer opens it over the idle anchor, then its two panels on their own.
bool saveQuickMenus(hud::RecordingHUD &hud, RecordingHUDPanelWindow &panel, const QString &folder)
{
    bool ok = true;
    RecordingHUDHoverPanelWindow *hover = nullptr;
    hud.setHoverPanelFactory([&hover](RecordingHUDModel &model) -> std::unique_ptr<HUDHoverPanel> {
        auto made = std::make_unique<RecordingHUDHoverPanelWindow>(model, nullptr);
        hover = made.get();
        return made;
    });
    hud.returnToAnchor(false, true, true);
    hud.toggleHoverMenu();
    const QPixmap anchor = grabbed(panel);
    if (hover)
        ok &= save(anchor, folder, QStringLiteral("hud-quick-menu-idle"), grabbed(*hover));
    else
        ok = false;
    hud.toggleHoverMenu();

    // Opened by its shortcut over a recording and over the transcribing anchor, once the HUD
    // shows each (the shortcut comes after the view has taken the change in).
    hud.model().microphoneDeviceName = QStringLiteral("Built-in Microphone");
    hud.show(QStringLiteral("Cloud"), QStringLiteral("Listening"), true, std::nullopt, false);
    grabbed(panel);
    hud.toggleHoverMenu();
    const QPixmap recording = grabbed(panel);
    if (hover)
        ok &= save(recording, folder, QStringLiteral("hud-quick-menu-over-recording"), grabbed(*hover));
    hud.toggleHoverMenu();
    grabbed(panel);
    hud.showTranscribingAnchor();
    grabbed(panel);
    hud.toggleHoverMenu();
    const QPixmap transcribing = grabbed(panel);
    if (hover)
        ok &= save(transcribing, folder, QStringLiteral("hud-quick-menu-over-transcribing"), grabbed(*hover));
    hud.toggleHoverMenu();
    hud.returnToAnchor(false, true, true);
    grabbed(panel);

    RecordingHUDModel model;
    model.displayMode = RecordingHUDModel::DisplayMode::Active;
    model.phase = RecordingHUDModel::Phase::Listening;
    model.isHandsFree = true;
    model.showWand = true;
    model.engineLabel = QStringLiteral("Cloud");
    model.microphoneDeviceName = QStringLiteral("Built-in Microphone");
    model.previewText = QStringLiteral("Let's meet on Thursday at ten and go through the draft together");
    RecordingHUDHoverMenu menu(model, RecordingHUDHoverMenu::IdleStyle::Tiles);
    menu.refresh();
    menu.resize(menu.sizeHint());
    ok &= save(grabbed(menu), folder, QStringLiteral("hud-quick-menu-recording"));
    model.phase = RecordingHUDModel::Phase::Transcribing;
    model.statusText = QString();
    menu.refresh();
    menu.resize(menu.sizeHint());
    ok &= save(grabbed(menu), folder, QStringLiteral("hud-quick-menu-transcribing"));
    return ok;
}

// The HUD settings screen at its full height, not scrolled, at one and a half times its size.
bool saveSettingsScreen(const QString &folder)
{
    HudConfig config;
    config.equalizerMode = HudEqualizerMode::Minimal;
    config.showLevelMeter = true;
    HudSettingsView view(config, true, {});
    view.resize(560, 800);
    view.show();
    bool ok = true;
    const std::pair<HudPreviewState, const char *> states[]
        = {{HudPreviewState::Idle, "hud-settings"}, {HudPreviewState::Listening, "hud-settings-preview-listening"}};
    for (const auto &[state, name] : states) {
        view.preview()->setReduceMotion(true);
        if (auto *segment = view.findChild<QAbstractButton *>(QStringLiteral("previewState.") + toRaw(state)))
            segment->click();
        grabbed(view);
        auto *scroll = view.findChild<QScrollArea *>();
        QWidget *content = scroll ? scroll->widget() : &view;
        content->resize(content->width(), content->sizeHint().height());
        const qreal ratio = 1.5;
        QImage image(content->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(view.palette().color(QPalette::Window));
        QPainter painter(&image);
        content->render(&painter);
        painter.end();
        const QString path = test::screenshotPath(folder, QString::fromLatin1(name));
        const bool saved = image.save(path);
        qInfo("%s %s", qPrintable(path), saved ? "saved" : "FAILED");
        ok &= test::textsReadWell(*content, QString::fromLatin1(name)) && saved;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "3");
    QApplication app(argc, argv);
    const test::ScreenshotScheme scheme;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    hud::RecordingHUD hud(
        [](RecordingHUDModel &model) { return std::make_unique<RecordingHUDPanelWindow>(model, nullptr); },
        std::make_shared<QtHUDScreens>(nullptr), std::make_shared<QtHUDClock>());
    HudConfig config;
    config.equalizerMode = HudEqualizerMode::Minimal;
    hud.applyHudConfig(config);
    bool ok = true;

    hud.presentIdle();
    auto *panel = dynamic_cast<RecordingHUDPanelWindow *>(hud.panel());
    ok &= save(grabbed(*panel), folder, QStringLiteral("hud-idle"));

    StillLevel source;
    hud.show(QStringLiteral("Cloud"), QStringLiteral("Listening"), false, std::nullopt, false);
    hud.attachLevelSource(&source, [] { return 0.55f; });
    panel->setEqualizerLevel(0.55);
    ok &= save(grabbed(*panel), folder, QStringLiteral("hud-listening"));
    // A streamed dictation: the words heard so far above the pill.
    hud.setPartialPreview(QStringLiteral("let's meet on Thursday at ten and go over the draft"));
    const QPixmap pill = grabbed(*panel);
    ok &= panel->liveCaption()->isVisible()
        && save(pill, folder, QStringLiteral("hud-listening-partial-text"), grabbed(*panel->liveCaption()));

    hud.detachRecorder();
    hud.showTranscribingAnchor();
    ok &= save(grabbed(*panel), folder, QStringLiteral("hud-transcribing"));

    // Every anchor style in both surface themes, resting and with the quick menu's close pulse.
    const std::pair<const char *, HudMicStyle> styles[] = {{"ghost", HudMicStyle::Ghost}, {"dot", HudMicStyle::Dot},
        {"hairline", HudMicStyle::Hairline}, {"capsule", HudMicStyle::Capsule}};
    const std::pair<const char *, HudSurfaceTheme> themes[]
        = {{"dark", HudSurfaceTheme::Dark}, {"light", HudSurfaceTheme::Light}};
    for (const auto &[themeName, theme] : themes) {
        for (const auto &[styleName, style] : styles) {
            config.micStyle = style;
            config.surfaceTheme = theme;
            hud.applyHudConfig(config);
            hud.returnToAnchor(false, true, true);
            ok &= save(
                grabbed(*panel), folder, QStringLiteral("hud-anchor-%1-%2").arg(lower(styleName), lower(themeName)));
        }
    }
    config.micStyle = HudMicStyle::Capsule;
    config.surfaceTheme = HudSurfaceTheme::Dark;
    hud.applyHudConfig(config);
    hud.returnToAnchor(false, true, true);

    // The notices, through the controller as the session calls them.
    hud.showError(AppLanguageStore::shared().t(u"hud.error.micStartFailed"), 60);
    ok &= save(grabbed(*panel), folder, QStringLiteral("hud-notice-error"));
    hud.returnToAnchor(false, true, true);
    hud.model().showErrorToast = false;
    hud.showPolishFixes(3, 60, {});
    ok &= save(grabbed(*panel), folder, QStringLiteral("hud-notice-polish"));
    hud.showOrchestrationHint(AppLanguageStore::shared().t(u"hud.orchestrationHint"), 60, {});
    ok &= save(grabbed(*panel), folder, QStringLiteral("hud-notice-orchestration"));
    hud.showSpokenPunctHint(AppLanguageStore::shared().t(u"hud.spokenPunctHint"), 60, {});
    ok &= save(grabbed(*panel), folder, QStringLiteral("hud-notice-spoken-punctuation"));
    // A hint longer than the capsule's widest wraps to a second line.
    AppLanguageStore::shared().setLanguage(AppLanguage::It, false);
    hud.showSpokenPunctHint(AppLanguageStore::shared().t(u"hud.spokenPunctHint"), 60, {});
    ok &= save(grabbed(*panel), folder, QStringLiteral("hud-notice-spoken-punctuation-two-lines"));
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    // The notices' own removals are a minute away; the anchor below is shown without them.
    hud.model().spokenPunctHint = std::nullopt;
    hud.model().orchestrationHint = std::nullopt;
    hud.model().polishFixCount = std::nullopt;
    hud.returnToAnchor(false, true, true);

    // The popovers above the idle anchor.
    hud.model().isPolishPopoverPresented = true;
    const QPixmap anchorShot = grabbed(*panel);
    RecordingHUDView *view = panel->hostingView()->hudView();
    if (view && view->polishPopover())
        ok &= save(anchorShot, folder, QStringLiteral("hud-popover-polish"), grabbed(*view->polishPopover()));
    else
        ok = false;
    hud.model().isPolishPopoverPresented = false;
    hud.model().isClipboardPopoverPresented = true;
    grabbed(*panel);
    if (view && view->clipboardPopover())
        ok &= save(anchorShot, folder, QStringLiteral("hud-popover-clipboard"), grabbed(*view->clipboardPopover()));
    else
        ok = false;
    hud.model().isClipboardPopoverPresented = false;

    // The HUD view's own recording layout in every equalizer look, at a fixed moment.
    const std::pair<const char *, HudEqualizerMode> modes[] = {{"whisper", HudEqualizerMode::Whisper},
        {"line", HudEqualizerMode::Line}, {"dot", HudEqualizerMode::Dot}, {"minimal", HudEqualizerMode::Minimal},
        {"studio", HudEqualizerMode::Studio}, {"grid", HudEqualizerMode::Grid}};
    for (const auto &[modeName, mode] : modes) {
        RecordingHUDModel model;
        model.equalizerMode = mode;
        RecordingHUDView canvasView(model);
        canvasView.now = [] { return 800000000.0; };
        canvasView.resize(RecordingHUDView::recordingFrame(mode).toSize() + QSize(8, 8));
        model.displayMode = RecordingHUDModel::DisplayMode::Active;
        model.isLiveCapture = true;
        model.audioLevel = 0.62;
        ok &= save(grabbed(canvasView), folder, QStringLiteral("hud-equalizer-%1").arg(lower(modeName)));
    }
    {
        RecordingHUDModel model;
        model.equalizerMode = HudEqualizerMode::Minimal;
        model.hudAccentColor = QColor(64, 156, 255);
        RecordingHUDView canvasView(model);
        canvasView.now = [] { return 800000000.0; };
        canvasView.reduceMotion = true;
        canvasView.resize(140, 60);
        model.displayMode = RecordingHUDModel::DisplayMode::Active;
        model.isLiveCapture = true;
        model.isHandsFree = true;
        model.audioLevel = 0.62;
        ok &= save(grabbed(canvasView), folder, QStringLiteral("hud-equalizer-handsfree-glow"));
    }
    ok &= saveQuickMenus(hud, *panel, folder);
    ok &= saveSettingsScreen(folder);
    return ok ? 0 : 1;
}
