#include <QtTest>

#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/UserSteps.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// Bound of the waits on the accessibility tree; reached only when something broke.
constexpr int kTreeMs = 30000;

// What the health screen's row `title` says, as it draws it: the status beside the row's title
// ("✓ OK", "✕ Missing"), once the screen's header came. Empty while the screen does not show the
// row, as for the moment each second when it draws its rows anew.
QString rowValue(const QList<Element> &elements, const QString &title)
{
    const auto header = std::find_if(
        elements.begin(), elements.end(), [](const Element &e) { return e.name == QStringLiteral("Hotkey health"); });
    const auto row = std::find_if(header, elements.end(), [&](const Element &e) { return e.name == title; });
    if (header == elements.end() || row == elements.end() || std::next(row) == elements.end())
        return {};
    const Element &value = *std::next(row);
    const bool status = value.name.startsWith(u'✓') || value.name.startsWith(u'✕') || value.name.startsWith(u'⊖');
    const bool beside = value.frame.center().y() >= row->frame.top() && value.frame.center().y() <= row->frame.bottom();
    return status && beside ? value.name : QString();
}

} // namespace

// The hotkey health screen of the real murmela after a dictation, opened from the dashboard as a
// person opens it and read over AT-SPI as a screen reader reads it.
class TestHotkeyHealth : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestHotkeyHealth(DictationRig &rig)
        : UserSteps(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_samples = Speech::amiable().samples();
        QVERIFY2(!m_samples.isEmpty(), "no speech file: install pocketsphinx-testdata");
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        m_service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
    }

    void cleanup() { m_rig.quit(); }

    // The desktop has the accessibility bus on and a microphone that delivers: after a dictation
    // the screen says both are granted, as the dashboard does.
    void afterADictationBothPermissionsShowGranted()
    {
        // Without a tray the dashboard opens at the start, where the health screen's button is.
        QVERIFY(m_rig.setTrayHost(false));
        const QString launched = m_rig.launch(m_service.baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY(m_rig.setTrayHost(true));
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(outcome.startsWith(QLatin1String("Text delivered to ")), qPrintable(outcome));

        const auto healthButton
            = [](const Element &e) { return e.name == QStringLiteral("Microphone and hotkey health…"); };
        // Found and pressed in one go: the dashboard draws itself anew as its state changes.
        const bool pressed = QTest::qWaitFor(
            [&] {
                const std::optional<Element> button = find(healthButton);
                return button && m_tree.press(*button);
            },
            kTreeMs);
        QVERIFY2(pressed, qPrintable(describe(elements())));

        // One reading of the tree for both rows, kept: a second read may come while the rows are drawn anew.
        const QString granted = QStringLiteral("✓ OK / ✓ OK");
        QString shown;
        const bool both = QTest::qWaitFor(
            [&] {
                const QList<Element> now = elements();
                shown = rowValue(now, QStringLiteral("Accessibility")) + QStringLiteral(" / ")
                    + rowValue(now, QStringLiteral("Microphone"));
                return shown == granted;
            },
            kTreeMs);
        QVERIFY2(both, qPrintable(shown + u'\n' + describe(elements())));
        QVERIFY2(m_rig.isRunning(), qPrintable(m_rig.output()));
    }

private:
    QByteArray m_samples;
    FakeService m_service;
};

MURMELA_DICTATION_RIG_MAIN(TestHotkeyHealth)
#include "tst_hotkeyhealth.moc"
