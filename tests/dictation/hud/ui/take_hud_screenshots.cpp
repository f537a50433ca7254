// Renders the recording HUD idle, listening and transcribing, three times enlarged over a
// plain desktop, into <folder>/hud-idle.png, hud-listening.png and hud-transcribing.png.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDir>
#include <QPainter>

#include "dictation/hud/HUDClock.h"
#include "dictation/hud/QtHUDScreens.h"
#include "dictation/hud/RecordingHUD.h"
#include "dictation/hud/ui/RecordingHUDPanelWindow.h"

using namespace murmela;

namespace {

bool save(QWidget &panel, const QString &folder, const QString &name)
{
    QApplication::processEvents();
    const QPixmap shot = panel.grab();
    const QSize size = shot.size() + QSize(120, 60);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient desktop(0, 0, 0, size.height());
    desktop.setColorAt(0, QColor(0x5b, 0x6e, 0x8c));
    desktop.setColorAt(1, QColor(0x9a, 0xa9, 0xbf));
    painter.fillRect(image.rect(), desktop);
    painter.drawPixmap(QPoint(60, 30), shot);
    painter.end();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool saved = image.save(path);
    qInfo("%s %s", qPrintable(path), saved ? "saved" : "FAILED");
    return saved;
}

class StillLevel final : public QObject
{
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "3");
    QApplication app(argc, argv);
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
    ok &= save(*panel, folder, QStringLiteral("hud-idle"));

    StillLevel source;
    hud.show(QStringLiteral("Cloud"), QStringLiteral("Listening"), false, std::nullopt, false);
    hud.attachLevelSource(&source, [] { return 0.55f; });
    panel->setEqualizerLevel(0.55);
    ok &= save(*panel, folder, QStringLiteral("hud-listening"));

    hud.detachRecorder();
    hud.showTranscribingAnchor();
    ok &= save(*panel, folder, QStringLiteral("hud-transcribing"));
    return ok ? 0 : 1;
}
