/*
 * Shows a switch for automatic detection and a grid of language switches, with `m_prefs` as the
 * one state they mirror. A user's toggle changes a copy of the preferences and passes it to
 * `commit`, which normalizes and stores it, refreshes the switches and calls the save handler.
 * Preferences from outside enter through `setPrefs`, which refreshes without saving. The switches
 * in `m_languages` stand in the order of `allLanguages`, and the methods that pair the two by
 * index depend on it.
 */
#include "dictation/session/ui/DictationLanguagesSettingsSection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"

namespace murmela {

namespace {

constexpr int kColumns = 3;

QList<DictationLanguage> allLanguages()
{
    QList<DictationLanguage> languages;
    // Walks the enum by number, so its values must run without gaps from En to Hi; a value placed
    // outside that range would get no switch.
    for (int at = int(DictationLanguage::En); at <= int(DictationLanguage::Hi); ++at)
        languages.append(DictationLanguage(at));
    return languages;
}

} // namespace

DictationLanguagesSettingsSection::DictationLanguagesSettingsSection(
    DictationLanguagePreferences prefs, SaveHandler onSave, QWidget *parent)
    : QWidget(parent)
    , m_prefs(std::move(prefs))
    , m_onSave(std::move(onSave))
    , m_header(ScreenStyle::label(this, ScreenStyle::TextRole::Headline))
    , m_autoDetect(new QCheckBox(this))
    , m_footer(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
    , m_serviceHint(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addWidget(m_autoDetect);
    auto *grid = new QGridLayout;
    const QList<DictationLanguage> languages = allLanguages();
    for (int at = 0; at < languages.size(); ++at) {
        auto *box = new QCheckBox(this);
        const QString code = toRaw(languages.at(at));
        box->setObjectName(QStringLiteral("language_") + code);
        // Fills row by row: with three columns, index 4 goes to row 1, column 1.
        grid->addWidget(box, at / kColumns, at % kColumns);
        // `code` is captured by value because the local string ends with this pass of the loop.
        connect(box, &QCheckBox::toggled, this, [this, code](bool on) { setLanguage(code, on); });
        m_languages.append(box);
    }
    layout->addLayout(grid);
    m_footer->setWordWrap(true);
    layout->addWidget(m_footer);
    m_serviceHint->setWordWrap(true);
    layout->addWidget(m_serviceHint);
    layout->addStretch(1);
    connect(m_autoDetect, &QCheckBox::toggled, this, &DictationLanguagesSettingsSection::setAutoDetect);
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this,
        &DictationLanguagesSettingsSection::retranslate);
    // Has to come after the grid loop, since it reaches into `m_languages` for each language.
    // Setting the first states saves nothing, although the switches are already connected, because
    // `sync` blocks their signals.
    retranslate();
    sync();
}

QStringList DictationLanguagesSettingsSection::fallbackLanguages()
{
    return {QStringLiteral("ru"), QStringLiteral("en")};
}

QCheckBox *DictationLanguagesSettingsSection::languageSwitch(DictationLanguage language) const
{
    // The enum value itself is the index, which works while En is 0. A value outside the list
    // gives nullptr.
    return m_languages.value(int(language));
}

void DictationLanguagesSettingsSection::setPrefs(const DictationLanguagePreferences &prefs)
{
    // Taken as given, neither normalized nor reported to the save handler, so an owner can push
    // its preferences here without getting them back as a change.
    m_prefs = prefs;
    sync();
}

void DictationLanguagesSettingsSection::setAutoDetect(bool on)
{
    DictationLanguagePreferences next = m_prefs;
    next.autoDetect = on;
    commit(next);
}

void DictationLanguagesSettingsSection::setLanguage(const QString &code, bool on)
{
    DictationLanguagePreferences next = m_prefs;
    if (on) {
        // Keeps a code from being listed twice; a new one goes to the end, so the list follows the
        // order of switching on.
        if (!next.languages.contains(code))
            next.languages.append(code);
    } else {
        next.languages.removeAll(code);
        // The list is not left empty. Switching off "ru" when it is the only language puts "ru"
        // and "en" in its place, so before normalization the result holds one language more, not
        // one less.
        if (next.languages.isEmpty())
            next.languages = fallbackLanguages();
    }
    commit(next);
}

void DictationLanguagesSettingsSection::commit(DictationLanguagePreferences prefs)
{
    // Comes before the store, so that the switches and the save handler both get the normalized
    // preferences.
    prefs.normalize();
    m_prefs = prefs;
    // A switch the rules turned back (a sixth language) shows its real state again.
    sync();
    // Runs last, when the stored state and the switches agree. It is also called when
    // normalization turned the user's change back; without a handler the change stays in this
    // widget.
    if (m_onSave)
        m_onSave(m_prefs);
}

void DictationLanguagesSettingsSection::sync()
{
    {
        // Without the blocker, a changed state would emit `toggled`, which leads through
        // `setAutoDetect` back into `commit` and would save again from within a refresh.
        const QSignalBlocker blocker(m_autoDetect);
        m_autoDetect->setChecked(m_prefs.autoDetect);
    }
    const QList<DictationLanguage> languages = allLanguages();
    for (int at = 0; at < languages.size(); ++at) {
        // Blocks one switch for one pass. Otherwise each switch corrected here would count as a
        // user's toggle and be committed while the later ones still show old states.
        const QSignalBlocker blocker(m_languages.at(at));
        m_languages.at(at)->setChecked(m_prefs.languages.contains(toRaw(languages.at(at))));
    }
    const AppLanguageStore &l10n = AppLanguageStore::shared();
    QStringList onDevice;
    // The names are looked up on each refresh, so the list inside the hint follows the interface
    // language.
    for (const QString &code : DictationLanguagePreferences::onDeviceLanguages())
        onDevice.append(l10n.t(QStringLiteral("dictation.lang.") + code));
    m_footer->setText(
        l10n.t(m_prefs.autoDetect ? u"settings.dictation.autoDetectHint" : u"settings.dictation.fixedHint"));
    // Which languages the device transcribes, and that the others need the service.
    m_serviceHint->setText(AppLanguageStore::fillPlaceholders(
        l10n.t(u"settings.dictation.serviceHint"), {onDevice.join(QStringLiteral(", "))}));
}

void DictationLanguagesSettingsSection::retranslate()
{
    const AppLanguageStore &l10n = AppLanguageStore::shared();
    m_header->setText(l10n.t(u"settings.dictation.section"));
    m_autoDetect->setText(l10n.t(u"settings.dictation.autoDetect"));
    const QList<DictationLanguage> languages = allLanguages();
    const QStringList onDevice = DictationLanguagePreferences::onDeviceLanguages();
    for (int at = 0; at < languages.size(); ++at) {
        const QString code = toRaw(languages.at(at));
        m_languages.at(at)->setText(l10n.t(QStringLiteral("dictation.lang.") + code));
        m_languages.at(at)->setToolTip(onDevice.contains(code) ? l10n.t(u"settings.dictation.onDevice")
                                                               : l10n.t(u"settings.dictation.needsService"));
    }
    // The footer and the service hint get their texts in `sync`, the footer because its wording
    // depends on `autoDetect`. Without this call they would stay in the former language.
    sync();
}

} // namespace murmela

#include "moc_DictationLanguagesSettingsSection.cpp"
