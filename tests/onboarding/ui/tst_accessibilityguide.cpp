/*
 * Checks the accessibility guide in both of its wordings, and the converter that turns translated
 * text into the markup its labels show. Each test runs once per row of the _data slot beside it.
 * The guide is built on its own with two counting callbacks, and its labels are compared with the
 * language store's texts, whereas the converter is held to literal results.
 */
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "onboarding/ui/AccessibilityGuideView.h"
#include "onboarding/ui/OnboardingWidgets.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

class TestAccessibilityGuide : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wordings_data()
    {
        QTest::addColumn<bool>("retoggle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("first time") << false << u"ax.title"_s << u"ax.body"_s;
        QTest::newRow("grant again") << true << u"ax.retoggleTitle"_s << u"ax.retoggleBody"_s;
    }
    // Both wordings carry the same four steps and two buttons; no file manager, no re-bind.
    void wordings()
    {
        QFETCH(bool, retoggle);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const AppLanguageStore &language = AppLanguageStore::shared();
        int opened = 0;
        int rechecked = 0;
        // The counters are declared before the guide, so they outlive the callbacks that refer to
        // them.
        AccessibilityGuideView guide(
            retoggle, [&opened] { ++opened; }, [&rechecked] { ++rechecked; });
        // The title is compared as translated, the body only after conversion, since it may carry
        // styling.
        QCOMPARE(guide.findChild<QLabel *>(u"guideTitle"_s)->text(), language.t(title));
        QCOMPARE(
            guide.findChild<QLabel *>(u"guideBody"_s)->text(), OnboardingWidgets::inlineMarkdown(language.t(body)));
        QStringList texts;
        for (const QLabel *label : guide.findChildren<QLabel *>())
            texts.append(label->text());
        for (const char16_t *key : {u"ax.reinstall", u"ax.step1", u"ax.step2", u"ax.step3", u"ax.step4"})
            QVERIFY(texts.contains(OnboardingWidgets::inlineMarkdown(language.t(key))));
        QStringList buttons;
        for (const QPushButton *button : guide.findChildren<QPushButton *>())
            buttons.append(button->text());
        // An exact list, so a third button or a changed order fails too.
        QCOMPARE(buttons, (QStringList {language.t(u"ax.openSettings"), language.t(u"ax.checkAgain")}));
        guide.findChild<QPushButton *>(u"guideOpenSettings"_s)->click();
        guide.findChild<QPushButton *>(u"guideCheckAgain"_s)->click();
        QCOMPARE(opened, 1);
        QCOMPARE(rechecked, 1);
    }

    // A translation styles words and links; anything else it holds is shown as text.
    void inlineMarkdown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("bold") << u"Press **Check again**."_s << u"Press <b>Check again</b>."_s;
        // The ampersand in the address is escaped inside the attribute: b=1&c=2 becomes
        // b=1&amp;c=2.
        QTest::newRow("italic and link") << u"*See* [help](https://example.org/a?b=1&c=2)"_s
                                         << u"<i>See</i> <a href=\"https://example.org/a?b=1&amp;c=2\">help</a>"_s;
        // Tags in the text must come out escaped, or a label would render them as formatting.
        QTest::newRow("markup stays text") << u"<b>1</b> & 2"_s << u"&lt;b&gt;1&lt;/b&gt; &amp; 2"_s;
    }
    void inlineMarkdown()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(OnboardingWidgets::inlineMarkdown(text), html);
    }
};

MURMELA_TEST_MAIN(TestAccessibilityGuide)
#include "tst_accessibilityguide.moc"
