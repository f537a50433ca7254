#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "foundation/config/DictationLanguagePreferences.h"

class QCheckBox;
class QLabel;

namespace murmela {

// The settings section where the user chooses whether the dictation language is detected and
// which languages to expect. It edits the preferences its host hands it and reports each change,
// normalized, at once through `onSave` (the settings' onDictationLanguagesChange); it stores
// nothing itself.
class DictationLanguagesSettingsSection final : public QWidget
{
    Q_OBJECT

public:
    using SaveHandler = std::function<void(const DictationLanguagePreferences &)>;

    DictationLanguagesSettingsSection(
        DictationLanguagePreferences prefs, SaveHandler onSave, QWidget *parent = nullptr);

    const DictationLanguagePreferences &prefs() const { return m_prefs; }
    /// The host's value changed elsewhere.
    void setPrefs(const DictationLanguagePreferences &prefs);

    QCheckBox *autoDetectSwitch() const { return m_autoDetect; }
    /// The switch of `language`.
    QCheckBox *languageSwitch(DictationLanguage language) const;
    QLabel *footer() const { return m_footer; }
    // Which languages the device transcribes; the others need the service.
    QLabel *serviceHint() const { return m_serviceHint; }

    /// Unchecking the last language leaves these.
    static QStringList fallbackLanguages();

private:
    void setAutoDetect(bool on);
    void setLanguage(const QString &code, bool on);
    void commit(DictationLanguagePreferences prefs);
    void sync();
    void retranslate();

    DictationLanguagePreferences m_prefs;
    SaveHandler m_onSave;
    QLabel *m_header;
    QCheckBox *m_autoDetect;
    QList<QCheckBox *> m_languages; // in the order of DictationLanguage
    QLabel *m_footer;
    QLabel *m_serviceHint;
};

} // namespace murmela
