/*
 * Checks how text contrast is measured and how a fill is adjusted to make its text readable.
 * Window supplies a fixed palette and one widget of a chosen kind, style sheets vary the colours,
 * and the tests compare the ink and the ground found for that widget with the expected pair. A
 * scan of the whole window must then report the text exactly when its ratio is under the minimum.
 * The last test applies the same minimum to fills moved by ScreenStyle.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/TextContrast.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// A white window with black text and a light grey button, whatever the desktop's palette.
struct Window
{
    QWidget window;
    QWidget *host = new QWidget;

    Window()
    {
        QPalette palette = window.palette();
        // Both groups get the same colours, so the result does not depend on whether the window
        // becomes active.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Window, Qt::white);
            palette.setColor(group, QPalette::WindowText, Qt::black);
            // A dark face: white button text reads on it, while the same white text is lost where
            // a flat button shows the white window instead.
            palette.setColor(group, QPalette::Button, QColor(0x30, 0x30, 0x30));
            palette.setColor(group, QPalette::ButtonText, Qt::white);
            palette.setColor(group, QPalette::Base, Qt::white);
            palette.setColor(group, QPalette::Text, Qt::black);
            palette.setColor(group, QPalette::Highlight, QColor(0x33, 0x73, 0xff));
            palette.setColor(group, QPalette::HighlightedText, Qt::white);
        }
        window.setPalette(palette);
        // The name lets a sheet fill the host through "QWidget#host" without matching the widgets
        // inside it.
        host->setObjectName(QStringLiteral("host"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(host);
        new QVBoxLayout(host);
    }

    // The new widget goes into the host's layout, which gives it its parent and so its owner. A
    // kind not named here, such as "field", becomes a line edit.
    QWidget *add(const QString &kind)
    {
        QWidget *widget = nullptr;
        if (kind == u"label")
            widget = new QLabel(QStringLiteral("Could not save"));
        else if (kind == u"button")
            widget = new QPushButton(QStringLiteral("Delete"));
        else if (kind == u"flat button") {
            auto *button = new QPushButton(QStringLiteral("Delete"));
            // A flat button paints no face of its own at rest, so its text stands on whatever is
            // behind it.
            button->setFlat(true);
            widget = button;
        } else if (kind == u"selected label") {
            widget = new QLabel(QStringLiteral("Launch checklist"));
            // This role marks the text as selected: the ground expected for it is the palette's
            // Highlight, not the window's white.
            widget->setForegroundRole(QPalette::HighlightedText);
        } else if (kind == u"check box")
            widget = new QCheckBox(QStringLiteral("Keep"));
        else
            widget = new QLineEdit(QStringLiteral("typed"));
        host->layout()->addWidget(widget);
        return widget;
    }
};

} // namespace

// The check the screenshot tools run: each text against the background it is drawn on.
class TestTextContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The two greys enclose the minimum: #767676 on white gives 4.54 and must pass in the later
    // test, #777777 gives 4.48 and must be reported.
    void theRatioIsWcags_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << 1.0;
        QTest::newRow("the lightest grey that reads") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("one step lighter") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("the old red on a dark window") << QColor(0xd7, 0x00, 0x15) << QColor(0x1e, 0x1e, 0x1e) << 3.10;
        QTest::newRow("half black over white")
            << TextContrast::over(QColor(0, 0, 0, 102), Qt::white) << QColor(Qt::white) << 2.85;
    }
    void theRatioIsWcags()
    {
        QFETCH(QColor, ink);
        QFETCH(QColor, ground);
        QFETCH(double, ratio);
        // Ratios are compared as whole hundredths, so 4.54 becomes 454 and floating-point noise
        // drops out. The second check swaps the colours, because the ratio must not depend on
        // which of them is the text.
        QCOMPARE(qRound(MindColorContrast::contrastRatio(ink, ground) * 100), qRound(ratio * 100));
        QCOMPARE(qRound(MindColorContrast::contrastRatio(ground, ink) * 100), qRound(ratio * 100));
    }

    // An empty sheet leaves the colours to the palette, and "low" says whether the text must be
    // reported. Rows for labels, flat buttons and the check box take their ground from behind the
    // widget, unless a sheet or a selection provides one.
    void eachTextIsMeasuredOnItsBackground_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("hostSheet");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<bool>("low");
        const QColor white(Qt::white);
        const QColor black(Qt::black);
        const QColor darkButton(0x30, 0x30, 0x30);
        const QColor dark(0x20, 0x20, 0x20);
        const QString darkHost = QStringLiteral("QWidget#host { background: #202020; }");
        QTest::newRow("window text") << u"label"_s << QString() << QString() << black << white << false;
        QTest::newRow("grey that reads") << u"label"_s << u"QLabel { color: #767676; }"_s << QString()
                                         << QColor(0x76, 0x76, 0x76) << white << false;
        QTest::newRow("grey that does not")
            << u"label"_s << u"QLabel { color: #777777; }"_s << QString() << QColor(0x77, 0x77, 0x77) << white << true;
        // Ink with 40% opacity over white leaves 60% of 255, which is 153 or #999999. That mixed
        // colour is the one measured, at about 2.85.
        QTest::newRow("translucent ink, laid over") << u"label"_s << u"QLabel { color: rgba(0, 0, 0, 40%); }"_s
                                                    << QString() << QColor(0x99, 0x99, 0x99) << white << true;
        // The label has no fill, so its ground is the host's #202020. Against the window's white,
        // #444444 would read well; against the host it reaches only about 1.7.
        QTest::newRow("on a host the sheet fills")
            << u"label"_s << u"QLabel { color: #444444; }"_s << darkHost << QColor(0x44, 0x44, 0x44) << dark << true;
        QTest::newRow("white on that host")
            << u"label"_s << u"QLabel { color: #ffffff; }"_s << darkHost << white << dark << false;
        QTest::newRow("button text on its button")
            << u"button"_s << QString() << QString() << white << darkButton << false;
        QTest::newRow("red on a dark button")
            << u"button"_s << u"QPushButton { color: #d70015; background: #303030; }"_s << QString()
            << QColor(0xd7, 0x00, 0x15) << darkButton << true;
        // White text on the white window gives a ratio of 1, the lowest there is.
        QTest::newRow("a flat button on the window")
            << u"flat button"_s << QString() << QString() << white << white << true;
        // A background from the sheet counts as a face even on a flat button, so the same white
        // text now reads.
        QTest::newRow("a flat button with a face of its own")
            << u"flat button"_s << u"QPushButton { color: #ffffff; background: #303030; }"_s << QString() << white
            << darkButton << false;
        // White on #3373ff comes to about 4.17, just short of the minimum.
        QTest::newRow("selected text on the selection")
            << u"selected label"_s << QString() << QString() << white << QColor(0x33, 0x73, 0xff) << true;
        QTest::newRow("check box") << u"check box"_s << u"QCheckBox { color: #aaaaaa; }"_s << QString()
                                   << QColor(0xaa, 0xaa, 0xaa) << white << true;
        // A field paints its own Base, so the dark host around it must not be taken as its ground.
        QTest::newRow("field text on its base") << u"field"_s << QString() << darkHost << black << white << false;
        QTest::newRow("pale field text") << u"field"_s << u"QLineEdit { color: #bbbbbb; }"_s << QString()
                                         << QColor(0xbb, 0xbb, 0xbb) << white << true;
    }
    void eachTextIsMeasuredOnItsBackground()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheet);
        QFETCH(QString, hostSheet);
        QFETCH(QColor, ink);
        QFETCH(QColor, ground);
        QFETCH(bool, low);
        Window window;
        // Both sheets are in place before the window is shown, so the measurement sees the final
        // style.
        window.host->setStyleSheet(hostSheet);
        QWidget *widget = window.add(kind);
        widget->setStyleSheet(sheet);
        window.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.window));

        // Names have the form #rrggbb, so colours compare by their visible channels and not by how
        // QColor stores them.
        QCOMPARE(TextContrast::groundOf(*widget).name(), ground.name());
        QCOMPARE(TextContrast::inkOf(*widget).value_or(QColor()).name(), ink.name());
        const QList<TextContrast::Finding> found = TextContrast::below(window.window);
        // The scan covers the whole window, so a count of 1 also proves that the host and the
        // window add no findings of their own.
        QCOMPARE(found.size(), low ? 1 : 0);
        if (low) {
            QCOMPARE(found.first().ink.name(), ink.name());
            QCOMPARE(found.first().ground.name(), ground.name());
            QVERIFY(found.first().ratio < TextContrast::kMinimum);
            // The description has to name the widget's class, such as QLabel, so that a reader of
            // the report can find the text.
            QVERIFY2(TextContrast::describe(found.first()).contains(QLatin1String(widget->metaObject()->className())),
                qPrintable(TextContrast::describe(found.first())));
        }
    }

    // What shows no text to read, or says it cannot be used, is not held to the minimum.
    void hiddenDisabledAndEmptyTextsAreLeftOut()
    {
        // The three labels share #eeeeee on white, a ratio of about 1.2, so being hidden, disabled
        // or blank is all that can keep them out.
        Window window;
        auto *hidden = static_cast<QLabel *>(window.add(u"label"_s));
        auto *disabled = static_cast<QLabel *>(window.add(u"label"_s));
        auto *empty = static_cast<QLabel *>(window.add(u"label"_s));
        for (QLabel *label : {hidden, disabled, empty})
            label->setStyleSheet(QStringLiteral("QLabel { color: #eeeeee; }"));
        // Two spaces rather than an empty string: text made of blanks counts as nothing to read.
        empty->setText(QStringLiteral("  "));
        disabled->setEnabled(false);
        window.window.show();
        hidden->hide();
        QVERIFY(QTest::qWaitForWindowExposed(&window.window));
        QVERIFY(TextContrast::below(window.window).isEmpty());
        // The counter-check: once visible, the same label is reported, while the disabled and the
        // blank one still are not.
        hidden->show();
        QCOMPARE(TextContrast::below(window.window).size(), 1);
    }

    // A translucent fill is laid over what is below it before the text is measured.
    void aTranslucentFillIsLaidOverItsParent()
    {
        Window window;
        // Without this the host would not paint its Window colour, and the translucent fill would
        // not be part of the ground.
        window.host->setAutoFillBackground(true);
        QPalette palette = window.host->palette();
        // Black at 128 of 255 over white leaves a middle grey near 127. The label inherits this
        // palette but does not fill itself, so the colour must be laid on once, not twice.
        palette.setColor(QPalette::Window, QColor(0, 0, 0, 128));
        window.host->setPalette(palette);
        QWidget *label = window.add(u"label"_s);
        window.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.window));
        QCOMPARE(TextContrast::groundOf(*label).name(), TextContrast::over(QColor(0, 0, 0, 128), Qt::white).name());
    }

    // A chip's or a prominent button's fill is deepened (or lifted) just until its text reads.
    void aFillIsMovedUntilItsTextReads_data()
    {
        // "kept" marks fills that read already: white on #1a4fc0 is about 7.2 and stays, white on
        // #3373ff is about 4.17 and has to move.
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("kept");
        QTest::newRow("white on a light blue") << QColor(0x33, 0x73, 0xff) << QColor(Qt::white) << false;
        QTest::newRow("white on a green") << QColor(0x30, 0xb0, 0x50) << QColor(Qt::white) << false;
        QTest::newRow("white on a deep blue") << QColor(0x1a, 0x4f, 0xc0) << QColor(Qt::white) << true;
        QTest::newRow("black on a dark grey") << QColor(0x40, 0x40, 0x40) << QColor(Qt::black) << false;
        QTest::newRow("dark ink on yellow") << QColor(0xf2, 0xc7, 0x2e) << QColor(0x1f, 0x1f, 0x1f) << true;
    }
    void aFillIsMovedUntilItsTextReads()
    {
        QFETCH(QColor, fill);
        QFETCH(QColor, text);
        QFETCH(bool, kept);
        const QColor moved = ScreenStyle::readableFill(fill, text);
        QVERIFY2(MindColorContrast::contrastRatio(moved, text) >= TextContrast::kMinimum, qPrintable(moved.name()));
        // A fill that already reads must come back unchanged, and one that does not must differ.
        QCOMPARE(moved.name() == fill.name(), kept);
        // Moved towards the side away from the text, keeping its hue.
        if (!kept) {
            // White text has luminance 1 and needs a darker fill; black has 0 and needs a lighter
            // one.
            const bool lightText = MindColorContrast::relativeLuminance(text) > 0.5;
            QVERIFY(lightText ? moved.lightnessF() < fill.lightnessF() : moved.lightnessF() > fill.lightnessF());
            // The hue runs from 0 to 1, so 0.05 allows a drift of 18 degrees. A grey has hue -1,
            // so #404040 has to stay a grey when it is lifted.
            QVERIFY(qAbs(moved.hslHueF() - fill.hslHueF()) < 0.05);
        }
    }
};

MURMELA_TEST_MAIN(TestTextContrast)
#include "tst_textcontrast.moc"
