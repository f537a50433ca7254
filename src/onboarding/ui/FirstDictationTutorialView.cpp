/*
 * Lays out the tutorial once and then only updates it: the constructor creates the widgets, and
 * refresh() copies the current state into them whenever the model or the desktop's shortcut offer
 * reports a change. Presses go the other way, straight to the model, whose changed() signal brings
 * the outcome back here. The view keeps no progress of its own. It holds the model by reference,
 * so the model must outlive it.
 */
#include "foundation/ui/ScreenStyle.h"
#include "onboarding/ui/FirstDictationTutorialView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "onboarding/ui/OnboardingModel.h"
#include "onboarding/ui/OnboardingWidgets.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

using uitext::t;

namespace {

// The text is translated first and filled afterwards, so that each language can place the key
// where its sentence needs it.
QString filled(QStringView key, const QString &argument)
{
    return AppLanguageStore::fillPlaceholders(t(key), {argument});
}

} // namespace

// The configured name goes through the desktop's offer, and the key shown is the one it answers
// with.
QString FirstDictationTutorialView::hotkeyLabel(const OnboardingModel &model)
{
    return DesktopShortcutOffer::shared().dictationKey(model.hotkeyBinding().displayName()).key;
}

QString FirstDictationTutorialView::howToDictate(const OnboardingModel &model, QStringView holdKey)
{
    return DesktopShortcutOffer::shared().howToDictate(model.hotkeyBinding().displayName(), t(holdKey));
}

FirstDictationTutorialView::FirstDictationTutorialView(OnboardingModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("wizardTutorial"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(OnboardingWidgets::headline(t(u"onboarding.tutorial.title")));
    column->addWidget(OnboardingWidgets::caption(t(u"onboarding.tutorial.subtitle")));

    m_openEditor = OnboardingWidgets::button(
        t(u"onboarding.tutorial.openTextEdit"), QStringLiteral("tutorialOpenEditor"),
        [&model] { model.openTextEditor(); }, true);
    m_openEditor->setIcon(themedIcon(QStringLiteral("accessories-text-editor")));
    auto *openRow = new QHBoxLayout;
    openRow->addWidget(m_openEditor);
    openRow->addStretch();
    column->addLayout(openRow);

    m_hint = OnboardingWidgets::tinted(palette().color(QPalette::Highlight), 10);
    m_hint->setObjectName(QStringLiteral("tutorialHotkeyHint"));
    // The tint's rule selects by the object name just replaced above, so its selector is renamed
    // too; otherwise the hint would lose its background.
    m_hint->setStyleSheet(
        m_hint->styleSheet().replace(QStringLiteral("#tinted"), QStringLiteral("#tutorialHotkeyHint")));
    auto *hintRow = new QHBoxLayout(m_hint);
    hintRow->setContentsMargins(12, 12, 12, 12);
    hintRow->setSpacing(12);
    auto *arrow = new QLabel(QStringLiteral("↓"));
    QFont big = arrow->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    arrow->setFont(big);
    // The arrow bobs between -2 and +6 points, 0.9 s each way, while the tutorial is shown.
    auto *arrowSlot = new QWidget;
    // The arrow stands in no layout, which would put it back after each move. The 8 extra points
    // are its travel: an arrow 20 high gets a slot of 28 and runs from y 0 to y 8 without being
    // cut off.
    arrowSlot->setFixedSize(arrow->sizeHint().width(), arrow->sizeHint().height() + 8);
    arrow->setParent(arrowSlot);
    // Where it rests when the desktop's effects are off and no animation is made.
    arrow->move(0, 2);
    if (QApplication::isEffectEnabled(Qt::UI_General)) {
        auto *bob = new QVariantAnimation(arrowSlot);
        bob->setDuration(1800);
        // Start and end are equal, so that the endless loop has no jump; the lowest point comes
        // halfway, at 900 ms.
        bob->setStartValue(0);
        bob->setKeyValueAt(0.5, 8);
        bob->setEndValue(0);
        bob->setEasingCurve(QEasingCurve::InOutSine);
        bob->setLoopCount(-1);
        connect(
            bob, &QVariantAnimation::valueChanged, arrow, [arrow](const QVariant &y) { arrow->move(0, y.toInt()); });
        bob->start();
    }
    hintRow->addWidget(arrowSlot);
    auto *hintTexts = new QVBoxLayout;
    hintTexts->setSpacing(4);
    // Left empty here, like the other changing texts: the refresh() at the end fills them.
    m_holdHotkey = OnboardingWidgets::body({});
    QFont bold = m_holdHotkey->font();
    bold.setBold(true);
    m_holdHotkey->setFont(bold);
    hintTexts->addWidget(m_holdHotkey);
    m_hintBody = OnboardingWidgets::caption({});
    hintTexts->addWidget(m_hintBody);
    hintRow->addLayout(hintTexts, 1);
    column->addWidget(m_hint);

    // Where the desktop binds no shortcuts, the way to dictate there (GNOME's shortcut where one
    // is made), from the first run on.
    m_unavailable = OnboardingWidgets::caption({});
    m_unavailable->setObjectName(QStringLiteral("shortcutsUnavailable"));
    m_unavailable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The offer is shared and not owned here; with the view as receiver, the connection ends when
    // the view does.
    connect(
        &DesktopShortcutOffer::shared(), &DesktopShortcutOffer::changed, this, &FirstDictationTutorialView::refresh);
    column->addWidget(m_unavailable);

    // The status introduces the transcript ("This is what Murmela heard:"): it stands above it.
    m_status = OnboardingWidgets::caption({});
    m_status->setObjectName(QStringLiteral("tutorialStatus"));
    column->addWidget(m_status);
    m_result = OnboardingWidgets::resultBox(QStringLiteral("tutorialResult"));
    column->addWidget(m_result);
    m_test = OnboardingWidgets::button({}, QStringLiteral("tutorialTest"), [&model] { model.toggleTutorialTest(); });
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addStretch();
    column->addLayout(testRow);
    m_success = OnboardingWidgets::body(t(u"onboarding.tutorial.success"));
    m_success->setObjectName(QStringLiteral("tutorialSuccess"));
    QFont badge = m_success->font();
    badge.setBold(true);
    m_success->setFont(badge);
    ScreenStyle::applyTone(m_success, ScreenStyle::Tone::Success);
    column->addWidget(m_success);
    column->addStretch();
    connect(&model, &OnboardingModel::changed, this, &FirstDictationTutorialView::refresh);
    // Must stay last: refresh() writes through the widget pointers, which have no value until the
    // lines above set them.
    refresh();
}

// Sets everything from the current state, not from what changed, so it can run as often as the
// signals come and in any order.
void FirstDictationTutorialView::refresh()
{
    const OnboardingTestRun &run = m_model.tutorial();
    const bool opened = m_model.textEditorOpened();
    // The button and the hint take turns: the button shows until the editor was opened, the hint
    // from then on.
    m_openEditor->setHidden(opened);
    m_hint->setHidden(!opened);
    const DesktopShortcutOffer &offer = DesktopShortcutOffer::shared();
    const bool unavailable = HotkeyHealthStore::shared().shortcutsUnavailable();
    m_unavailable->setVisible(unavailable);
    m_unavailable->setText(offer.unavailableBody());
    // A key the desktop left unbound is said so, not held; without shortcuts the caption says it.
    const bool holds = offer.dictationKey(m_model.hotkeyBinding().displayName()).holds();
    // With the hint open, a held key shows both lines. A key left unbound shows the first line
    // alone, which then says so. Without shortcuts the first line is hidden and the caption under
    // the hint takes over.
    m_holdHotkey->setHidden(unavailable);
    m_holdHotkey->setText(howToDictate(m_model, u"onboarding.tutorial.holdHotkey"));
    m_hintBody->setHidden(!holds);
    m_hintBody->setText(filled(u"onboarding.step.demo.subtitle", hotkeyLabel(m_model)));
    OnboardingWidgets::showResult(m_result, run.result);
    // A hidden label gives up its place in the column, so an idle test leaves no gap.
    m_status->setHidden(run.status.isEmpty());
    m_status->setText(run.status);
    const QString title = t(run.isRecording ? u"main.testStop" : u"onboarding.tutorial.tryButton");
    m_test->setText(title);
    // One button both starts and stops, so the accessible name changes with the text to keep
    // screen readers in step.
    m_test->setAccessibleName(title);
    // Matches toggleTutorialTest(), which starts nothing without the microphone.
    m_test->setEnabled(m_model.micOK());
    m_success->setHidden(!run.showSuccess);
}

} // namespace murmela

#include "moc_FirstDictationTutorialView.cpp"
