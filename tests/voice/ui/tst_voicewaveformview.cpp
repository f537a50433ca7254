/*
 * Checks the arithmetic and text rules behind the voice library's widgets: peak parsing, bar
 * geometry, the played part, action columns, durations and day titles. The checks call static
 * functions with plain values, so no widget is built and the tests share no state. Qt Test pairs a
 * slot with the one of the same name ending in _data and runs it once for each row of that table.
 */
#include <QTest>

#include "support/TestMain.h"
#include "voice/ui/FlowActions.h"
#include "voice/ui/VoiceLibraryView.h"
#include "voice/ui/VoiceWaveformView.h"
#include "voice/window/VoiceLibraryViewModel.h"

using namespace murmela;

class TestVoiceWaveformView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void peaks_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QList<float>>("expected");
        // Input that gives no usable peaks yields 32 bars of 0.15, so there is still a waveform to
        // draw. Valid peaks pass through unclamped: 1.02 stays 1.02.
        const QList<float> fallback(32, 0.15f);
        QTest::newRow("empty array") << u"[]"_qs << fallback;
        QTest::newRow("broken") << u"[0.1, "_qs << fallback;
        QTest::newRow("not numbers") << u"[\"a\"]"_qs << fallback;
        QTest::newRow("peaks") << u"[0, 0.5, 1.02]"_qs << QList<float> {0.0f, 0.5f, 1.02f};
    }

    void peaks()
    {
        QFETCH(QString, json);
        QFETCH(QList<float>, expected);
        QCOMPARE(VoiceWaveformView::peaksFrom(json), expected);
    }

    void bars_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<float>("peak");
        QTest::addColumn<QRectF>("bar1");
        // 32 bars in 320: 9 wide, 1 apart.
        QTest::newRow("a quiet bar is 2 high") << 320.0 << 56.0 << 0.0f << QRectF(10, 27, 9, 2);
        // The height is peak times row height, centred: 0.15 * 56 = 8.4 and (56 - 8.4) / 2 = 23.8.
        QTest::newRow("the default peak") << 320.0 << 56.0 << 0.15f << QRectF(10, 23.8, 9, 8.4);
        QTest::newRow("above full scale is taller") << 320.0 << 50.0 << 1.1f << QRectF(10, -2.5, 9, 55);
        // An even share would be 20 / 32 = 0.625. Bar and gap stay 1 each instead, so bar 1 starts
        // at 2 and the last bars lie beyond the row's width.
        QTest::newRow("narrow rows keep 1-wide bars") << 20.0 << 28.0 << 0.5f << QRectF(2, 7, 1, 14);
    }

    void bars()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(float, peak);
        QFETCH(QRectF, bar1);
        const QRectF bar = VoiceWaveformView::barRect(1, 32, width, height, peak);
        QCOMPARE(bar.x(), bar1.x());
        QCOMPARE(bar.width(), bar1.width());
        // The peak is a float, so 0.15f * 56 is not exactly 8.4 and needs a tolerance.
        QVERIFY(qAbs(bar.height() - bar1.height()) < 1e-4);
        QVERIFY(qAbs(bar.y() - bar1.y()) < 1e-4);
    }

    void progressColoursThePlayedBars_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("played");
        QTest::newRow("0 colours the first") << 0.0 << 1;
        // The bound is inclusive: bar 32 starts at 32 / 64 = 0.5 and counts as played.
        QTest::newRow("half of 64 colours 0 to 32") << 0.5 << 33;
        QTest::newRow("1 colours all") << 1.0 << 64;
    }

    void progressColoursThePlayedBars()
    {
        QFETCH(double, progress);
        QFETCH(int, played);
        int count = 0;
        for (int i = 0; i < 64; ++i)
            count += VoiceWaveformView::isPlayed(i, 64, progress) ? 1 : 0;
        QCOMPARE(count, played);
    }

    void actionColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 60 << 1;
        QTest::newRow("247") << 247 << 1;
        QTest::newRow("248") << 248 << 2;
        QTest::newRow("375") << 375 << 2;
        QTest::newRow("376") << 376 << 3;
    }

    void actionColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(FlowActions::columnsFor(width), columns);
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QString();
        // Seconds are cut, not rounded, and minutes do not roll over into hours: 3723 s is 62:03.
        QTest::newRow("999") << qint64(999) << u"0:00"_qs;
        QTest::newRow("61,500") << qint64(61500) << u"1:01"_qs;
        QTest::newRow("3,723,000") << qint64(3723000) << u"62:03"_qs;
    }

    void durations()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(VoiceLibraryView::durationText(ms), text);
    }

    void dayTitles()
    {
        QVERIFY(VoiceLibraryView::dayTitle(u"today"_qs) != u"today"_qs);
        QVERIFY(VoiceLibraryView::dayTitle(u"yesterday"_qs) != u"yesterday"_qs);
        QCOMPARE(VoiceLibraryView::dayTitle(u"Mar 5, 2026"_qs), u"Mar 5, 2026"_qs);
    }
};

MURMELA_TEST_MAIN(TestVoiceWaveformView)
#include "tst_voicewaveformview.moc"
