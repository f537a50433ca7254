#pragma once

#include <optional>
#include <tuple>

#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"
#include "base/RawValues.h"

namespace murmela {

// The languages dictation can expect; the raw value is the lower-case code, matched exactly.
enum class DictationLanguage { En, Ru, De, Fr, Es, It, Pt, Uk, Pl, Tr, Zh, Ja, Ko, Nl, Ar, He, Cs, Sv, Hi };
MURMELA_RAW_VALUES(DictationLanguage, {DictationLanguage::En, "en"}, {DictationLanguage::Ru, "ru"},
    {DictationLanguage::De, "de"}, {DictationLanguage::Fr, "fr"}, {DictationLanguage::Es, "es"},
    {DictationLanguage::It, "it"}, {DictationLanguage::Pt, "pt"}, {DictationLanguage::Uk, "uk"},
    {DictationLanguage::Pl, "pl"}, {DictationLanguage::Tr, "tr"}, {DictationLanguage::Zh, "zh"},
    {DictationLanguage::Ja, "ja"}, {DictationLanguage::Ko, "ko"}, {DictationLanguage::Nl, "nl"},
    {DictationLanguage::Ar, "ar"}, {DictationLanguage::He, "he"}, {DictationLanguage::Cs, "cs"},
    {DictationLanguage::Sv, "sv"}, {DictationLanguage::Hi, "hi"})

// Whether the spoken language is detected and which language codes are expected, most
// preferred first, stored as entered. Both keys are required when decoding.
struct DictationLanguagePreferences
{
    static constexpr int kMaxLanguages = 5;

    bool autoDetect = true;
    QStringList languages = fallbackLanguages();

    bool operator==(const DictationLanguagePreferences &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using D = DictationLanguagePreferences;
        return std::tuple {field("autoDetect", &D::autoDetect), field("languages", &D::languages)};
    }

    // ru, en: the list when nothing usable was chosen.
    static QStringList fallbackLanguages();
    // The languages the device transcribes without the service: its on-device models speak English.
    static QStringList onDeviceLanguages();
    // A fresh installation's list: the device's languages, then the first of the desktop's
    // `preferredLanguages` (locale names, most preferred first) that dictation knows.
    static QStringList firstStartLanguages(const QStringList &preferredLanguages);

    // Every reader's view of `languages`: lower-cased, region and script dropped ("en-US" is en),
    // unknown codes and repeats dropped, at most five, never empty. `autoDetect` is untouched.
    void normalize();
    // The one code for engines that take a single language: none under automatic detection,
    // else the first normalized code.
    std::optional<QString> localLanguageCode() const;
};

} // namespace murmela
