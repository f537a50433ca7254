/*
 * Keeps two groups of settings: the overrides, each under its own key, and the layout record,
 * cached as one JSON text. A setter limits or normalises its value, stores it, emits a signal and
 * starts a timer, whose end runs a coroutine that fetches the session and sends the state of that
 * moment. Pulled records come in through SyncHandler and are written past the setters, so they are
 * not sent back as new changes. Layout pushes wait for the first pull, and layout changes still
 * unsent are made again over each pulled record. Transfers of the picture are marked pending
 * before they start, so that a later pull can finish them.
 */
#include "mind/appearance/MindEnvironmentPreferencesStore.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QJsonDocument>
#include <QPointer>

#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "mind/style/MindEnvironmentHexColor.h"
#include "mind/MindHost.h"
#include "sync/MindEnvironmentSync.h"

namespace murmela {

namespace {

// These texts address the values already stored on the device: with a changed key, load() no
// longer finds the value and takes the default.
const QString kTextureKey = QStringLiteral("murmela.mind_env.texture_intensity");
const QString kEffectKey = QStringLiteral("murmela.mind_env.effect_intensity");
const QString kGlassKey = QStringLiteral("murmela.mind_env.glass_blur");
const QString kOpacityKey = QStringLiteral("murmela.mind_env.panel_opacity_percent");
const QString kTextScaleKey = QStringLiteral("murmela.mind_env.text_scale_percent");
const QString kFontKey = QStringLiteral("murmela.mind_env.font");
const QString kDensityKey = QStringLiteral("murmela.mind_env.density");
const QString kBackgroundKey = QStringLiteral("murmela.mind_env.background_hex");
const QString kAccentKey = QStringLiteral("murmela.mind_env.accent_hex");
const QString kBodyKey = QStringLiteral("murmela.mind_env.body_hex");
const QString kImageBlurKey = QStringLiteral("murmela.mind_env.image_blur");
const QString kImageDimKey = QStringLiteral("murmela.mind_env.image_dim_percent");
const QString kImagePositionKey = QStringLiteral("murmela.mind_env.image_position");
// The layout record as last pulled, with the changes made since.
const QString kLayoutCacheKey = QStringLiteral("murmela.mind_env.layout_cache");

// The timers are single-shot and are started again by each change, so a slider dragged with pauses
// under 650 ms ends in one push of the last value.
constexpr int kOverridesDelayMs = 650;
constexpr int kLayoutDelayMs = 400;

struct Range
{
    int low;
    int high;
    // Takes 64 bits so that a huge pulled number is limited before it is narrowed: 5000000000
    // becomes 100 for the opacity instead of wrapping around.
    int clamp(qint64 value) const { return int(std::clamp<qint64>(value, low, high)); }
};

constexpr Range kTexture {0, 100};
constexpr Range kEffect {0, 2};
constexpr Range kGlass {0, 40};
constexpr Range kOpacity {45, 100};
constexpr Range kTextScale {85, 135};
constexpr Range kImageBlur {0, 24};
constexpr Range kImageDim {0, 75};
constexpr Range kHour {0, 23};

// Reads the text as a colour and writes it out again, so that stored, sent and compared values
// share one spelling. Missing, empty and unreadable text all give none.
std::optional<QString> parseHex(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const std::optional<QColor> color = MindEnvironmentHexColor::color(text);
    if (!color)
        return std::nullopt;
    return MindEnvironmentHexColor::hex(*color);
}

// A stored text that no longer reads as a colour counts as no override, the same as a missing key.
std::optional<QString> storedHex(const QString &key)
{
    if (!UserDefaults::shared().contains(key))
        return std::nullopt;
    return parseHex(UserDefaults::shared().stringValue(key));
}

// A whole number as it is, any other number rounded half away from zero (12.5 gives 13); none
// for what is no finite number within 64 bits.
std::optional<qint64> parseInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double rounded = std::round(value.toDouble());
    // The bound lies just under 2^63, about 9.223e18; converting a larger double to qint64 would
    // be undefined.
    if (!std::isfinite(rounded) || std::abs(rounded) >= 9.2e18)
        return std::nullopt;
    return qint64(rounded);
}

// A fraction up to `fractionLimit` is scaled to a percent; a larger number already is one.
std::optional<qint64> parsePercent(const QJsonValue &value, double fractionLimit)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    // With the limit 1.0, 0.82 gives 82 and 82 stays 82, while exactly 1 means 100 percent. The
    // product may fall just beside the whole number, which the rounding in parseInt() evens out.
    return parseInt(QJsonValue(number <= fractionLimit ? number * 100 : number));
}

// Limits on reading as well, so a value stored outside the range does not reach the members.
int storedInt(const QString &key, int fallback, Range range)
{
    return range.clamp(UserDefaults::shared().intValue(key, fallback));
}

// The environment's part in the preference sync.
class SyncHandler final : public MindEnvironmentHandler
{
public:
    void applyRemotePrefsObject(const QJsonObject &prefs) override
    {
        MindEnvironmentPreferencesStore::applyRemotePrefsObject(prefs);
    }
    QCoro::Task<void> retryBackgroundTransfers(QString baseURL, QString token) override
    {
        auto pendingRetryBackgroundTransfers
            = MindEnvironmentPreferencesStore::shared().retryBackgroundTransfers(baseURL, token);
        co_await std::move(pendingRetryBackgroundTransfers);
    }
    QCoro::Task<void> downloadBackgroundIfNeeded(QString baseURL, QString token, QJsonObject ref) override
    {
        auto pendingDownloadBackground
            = MindEnvironmentPreferencesStore::shared().downloadBackground(baseURL, token, ref);
        co_await std::move(pendingDownloadBackground);
    }
    QJsonObject remoteOverridePatch() const override
    {
        return MindEnvironmentPreferencesStore::shared().remoteOverridePatch();
    }
    std::optional<QJsonValue> remoteLayoutMember(const QString &name) const override
    {
        // An undefined value stands for a name the record has no member for; it is turned into
        // none so that the caller can tell it from a JSON null.
        const QJsonValue value = MindEnvironmentPreferencesStore::shared().remotePrefs().member(name);
        if (value.isUndefined())
            return std::nullopt;
        return value;
    }
};

} // namespace

MindEnvironmentPreferencesStore::MindEnvironmentPreferencesStore(QObject *parent)
    : QObject(parent)
{
    m_pushTimer.setSingleShot(true);
    m_layoutTimer.setSingleShot(true);
    // Each run gets a new number. An older run still waiting for its session finds that its number
    // is no longer the current one and ends without sending.
    connect(&m_pushTimer, &QTimer::timeout, this,
        [this] { detach(pushOverrides(++m_pushGeneration), QStringLiteral("Mind environment overrides push")); });
    connect(&m_layoutTimer, &QTimer::timeout, this,
        [this] { detach(pushLayout(++m_layoutGeneration), QStringLiteral("Mind environment layout push")); });
    // load() writes the members directly, so starting up emits no signal and starts no push.
    load();
}

MindEnvironmentPreferencesStore::~MindEnvironmentPreferencesStore() = default;

MindEnvironmentPreferencesStore &MindEnvironmentPreferencesStore::shared()
{
    // Created at the first call and deliberately not deleted by any code here, so its destructor
    // does not run among the static objects at exit.
    static MindEnvironmentPreferencesStore *store = new MindEnvironmentPreferencesStore;
    return *store;
}

void MindEnvironmentPreferencesStore::installSyncHandler()
{
    MindPreferenceHandlers::installEnvironment(std::make_shared<SyncHandler>());
}

void MindEnvironmentPreferencesStore::applyRemotePrefsObject(const std::optional<QJsonObject> &prefs)
{
    if (prefs)
        shared().applyPulledPrefs(*prefs);
}

void MindEnvironmentPreferencesStore::load()
{
    // The file itself decides, not a stored flag, so a picture that has vanished from the folder
    // is noticed at the next start.
    m_hasLocalBackgroundImage = MindEnvironmentLocalImage::exists();
    m_textureIntensity = storedInt(kTextureKey, 100, kTexture);
    m_effectIntensity = storedInt(kEffectKey, 1, kEffect);
    m_glassBlur = storedInt(kGlassKey, 20, kGlass);
    m_panelOpacityPercent = storedInt(kOpacityKey, 82, kOpacity);
    m_textScalePercent = storedInt(kTextScaleKey, 100, kTextScale);
    UserDefaults &defaults = UserDefaults::shared();
    m_font
        = MindEnvironmentFontChoiceRawValues.valueOr(defaults.stringValue(kFontKey), MindEnvironmentFontChoice::sans);
    m_density = MindEnvironmentDensityChoiceRawValues.valueOr(
        defaults.stringValue(kDensityKey), MindEnvironmentDensityChoice::comfortable);
    m_backgroundHex = storedHex(kBackgroundKey);
    m_accentHex = storedHex(kAccentKey);
    m_bodyHex = storedHex(kBodyKey);
    m_imageBlur = storedInt(kImageBlurKey, 0, kImageBlur);
    m_imageDimPercent = storedInt(kImageDimKey, 24, kImageDim);
    // Without the key the member keeps its initial value; a key with unknown text gives `center`,
    // as parse() does.
    if (defaults.contains(kImagePositionKey))
        m_imagePosition = MindEnvironmentImagePositions::parse(defaults.stringValue(kImagePositionKey));
    // A text that is not a JSON object yields an empty object here, so a damaged cache leads to
    // the record parse() makes of no members rather than to a failed start.
    const QString cache = defaults.stringValue(kLayoutCacheKey);
    if (!cache.isEmpty())
        m_remotePrefs = MindEnvironmentRemotePrefs::parse(QJsonDocument::fromJson(cache.toUtf8()).object());
}

void MindEnvironmentPreferencesStore::storeInt(const QString &key, int value)
{
    UserDefaults::shared().setValue(key, value);
}

// The absence of the key is what marks "no override"; storedHex() relies on it at the next start.
void MindEnvironmentPreferencesStore::persistHex(const std::optional<QString> &hex, const QString &key)
{
    if (hex)
        UserDefaults::shared().setValue(key, *hex);
    else
        UserDefaults::shared().remove(key);
}

// Override setters.

#define MURMELA_ENV_INT_SETTER(Name, member, key, range)                                                               \
    void MindEnvironmentPreferencesStore::Name(int value)                                                              \
    {                                                                                                                  \
        member = range.clamp(value);                                                                                   \
        storeInt(key, member);                                                                                         \
        Q_EMIT overridesChanged();                                                                                     \
        schedulePush();                                                                                                \
    }

// The value is limited before it is stored, so member, storage and push agree:
// setPanelOpacityPercent(30) keeps and sends 45. The signal comes after both writes, so a listener
// reads the new state.
MURMELA_ENV_INT_SETTER(setTextureIntensity, m_textureIntensity, kTextureKey, kTexture)
MURMELA_ENV_INT_SETTER(setEffectIntensity, m_effectIntensity, kEffectKey, kEffect)
MURMELA_ENV_INT_SETTER(setGlassBlur, m_glassBlur, kGlassKey, kGlass)
MURMELA_ENV_INT_SETTER(setPanelOpacityPercent, m_panelOpacityPercent, kOpacityKey, kOpacity)
MURMELA_ENV_INT_SETTER(setTextScalePercent, m_textScalePercent, kTextScaleKey, kTextScale)
MURMELA_ENV_INT_SETTER(setImageBlur, m_imageBlur, kImageBlurKey, kImageBlur)
MURMELA_ENV_INT_SETTER(setImageDimPercent, m_imageDimPercent, kImageDimKey, kImageDim)
#undef MURMELA_ENV_INT_SETTER

void MindEnvironmentPreferencesStore::setFont(MindEnvironmentFontChoice font)
{
    m_font = font;
    UserDefaults::shared().setValue(kFontKey, toRaw(font));
    Q_EMIT overridesChanged();
    schedulePush();
}

void MindEnvironmentPreferencesStore::setDensity(MindEnvironmentDensityChoice density)
{
    m_density = density;
    UserDefaults::shared().setValue(kDensityKey, toRaw(density));
    Q_EMIT overridesChanged();
    schedulePush();
}

void MindEnvironmentPreferencesStore::setImagePosition(MindEnvironmentImagePosition position)
{
    m_imagePosition = position;
    UserDefaults::shared().setValue(kImagePositionKey, toRaw(position));
    Q_EMIT overridesChanged();
    schedulePush();
}

void MindEnvironmentPreferencesStore::setBackgroundHex(const std::optional<QString> &hex)
{
    // Text that is no colour clears the override, just as none does; the member and the stored key
    // then go together.
    m_backgroundHex = parseHex(hex);
    persistHex(m_backgroundHex, kBackgroundKey);
    Q_EMIT overridesChanged();
    schedulePush();
}

void MindEnvironmentPreferencesStore::setAccentHex(const std::optional<QString> &hex)
{
    m_accentHex = parseHex(hex);
    persistHex(m_accentHex, kAccentKey);
    Q_EMIT overridesChanged();
    schedulePush();
}

void MindEnvironmentPreferencesStore::setBodyHex(const std::optional<QString> &hex)
{
    m_bodyHex = parseHex(hex);
    persistHex(m_bodyHex, kBodyKey);
    Q_EMIT overridesChanged();
    schedulePush();
}

void MindEnvironmentPreferencesStore::clearColorOverrides()
{
    m_backgroundHex.reset();
    m_accentHex.reset();
    m_bodyHex.reset();
    for (const QString &key : {kBackgroundKey, kAccentKey, kBodyKey})
        UserDefaults::shared().remove(key);
    // The patch of a push only holds colours that are set, so leaving them out would not delete
    // them from the account. The flag makes pushOverrides() name the three keys for removal, and
    // it stays up until a push gets that far.
    m_pendingColorKeyRemoval = true;
    Q_EMIT overridesChanged();
    schedulePush();
}

void MindEnvironmentPreferencesStore::setHasLocalBackgroundImage(bool present)
{
    // Starts no push: whether the file is present concerns this device and is no part of the
    // override patch. The account's copy is handled by the transfers further down.
    if (m_hasLocalBackgroundImage == present)
        return;
    m_hasLocalBackgroundImage = present;
    Q_EMIT overridesChanged();
}

// Layout setters.

void MindEnvironmentPreferencesStore::setScope(MindEnvironmentScope scope)
{
    changeLayout({QStringLiteral("scope")}, [scope](MindEnvironmentRemotePrefs &prefs) { prefs.scope = scope; });
}

void MindEnvironmentPreferencesStore::setFocusMode(bool on)
{
    // The two modes exclude each other. Both keys are named because switching one on may switch
    // the other off, and the account must receive both values together.
    changeLayout(
        {QStringLiteral("focusMode"), QStringLiteral("presentationMode")}, [on](MindEnvironmentRemotePrefs &prefs) {
            prefs.focusMode = on;
            if (on)
                prefs.presentationMode = false;
        });
}

void MindEnvironmentPreferencesStore::setPresentationMode(bool on)
{
    changeLayout(
        {QStringLiteral("focusMode"), QStringLiteral("presentationMode")}, [on](MindEnvironmentRemotePrefs &prefs) {
            prefs.presentationMode = on;
            if (on)
                prefs.focusMode = false;
        });
}

void MindEnvironmentPreferencesStore::setAutomationEnabled(bool on)
{
    changeLayout(
        {QStringLiteral("automation")}, [on](MindEnvironmentRemotePrefs &prefs) { prefs.automation.enabled = on; });
}

void MindEnvironmentPreferencesStore::setAutomationFollowSystem(bool on)
{
    changeLayout({QStringLiteral("automation")},
        [on](MindEnvironmentRemotePrefs &prefs) { prefs.automation.followSystem = on; });
}

void MindEnvironmentPreferencesStore::setAutomationLightStyle(MindReadingStyleId style)
{
    changeLayout({QStringLiteral("automation")},
        [style](MindEnvironmentRemotePrefs &prefs) { prefs.automation.lightStyleId = style; });
}

void MindEnvironmentPreferencesStore::setAutomationDarkStyle(MindReadingStyleId style)
{
    changeLayout({QStringLiteral("automation")},
        [style](MindEnvironmentRemotePrefs &prefs) { prefs.automation.darkStyleId = style; });
}

void MindEnvironmentPreferencesStore::setAutomationDarkFromHour(int hour)
{
    // The hour is limited, not wrapped around: 24 becomes 23, not 0.
    const int clamped = kHour.clamp(hour);
    changeLayout({QStringLiteral("automation")},
        [clamped](MindEnvironmentRemotePrefs &prefs) { prefs.automation.darkFromHour = clamped; });
}

void MindEnvironmentPreferencesStore::setAutomationLightFromHour(int hour)
{
    const int clamped = kHour.clamp(hour);
    changeLayout({QStringLiteral("automation")},
        [clamped](MindEnvironmentRemotePrefs &prefs) { prefs.automation.lightFromHour = clamped; });
}

void MindEnvironmentPreferencesStore::setNotebookStyle(const QString &notebookId, MindReadingStyleId style)
{
    // An empty id names no notebook and would otherwise be stored and sent as an entry of its own.
    if (notebookId.isEmpty())
        return;
    changeLayout({QStringLiteral("notebookStyles")},
        [notebookId, style](MindEnvironmentRemotePrefs &prefs) { prefs.notebookStyles.insert(notebookId, style); });
}

void MindEnvironmentPreferencesStore::toggleFavorite(MindReadingStyleId style)
{
    // Made again over a pulled list as a toggle, so the account's other favourites stay.
    changeLayout({QStringLiteral("favorites")}, [style](MindEnvironmentRemotePrefs &prefs) {
        // A new favourite goes to the end, and that place counts, since orderedStyleIds() sorts by
        // it. With C toggled here and A, B pulled from the account, the change made again gives A,
        // B, C.
        const qsizetype at = prefs.favorites.indexOf(style);
        if (at >= 0)
            prefs.favorites.removeAt(at);
        else
            prefs.favorites.append(style);
    });
}

// Applies the change at once and keeps it as a function, because a pull may replace the record
// before the push. The function can therefore run several times and on different records: it must
// depend only on the record it is given and on values it captured by copy.
void MindEnvironmentPreferencesStore::changeLayout(const QStringList &keys, LayoutChange change)
{
    change(m_remotePrefs);
    m_unsentLayoutChanges.push_back(std::move(change));
    for (const QString &key : keys) {
        // A key is listed once however often it changes, as the push reads the member's value only
        // when it is sent.
        if (!m_pendingLayoutKeys.contains(key))
            m_pendingLayoutKeys.append(key);
    }
    storeLayoutCache();
    Q_EMIT remotePrefsChanged();
    // Before the first pull the account's record is unknown, and sending whole members such as the
    // favourites could overwrite it. The change just waits; applyPulledPrefs() starts the timer
    // later.
    if (m_pulled)
        m_layoutTimer.start(kLayoutDelayMs);
}

void MindEnvironmentPreferencesStore::storeLayoutCache() const
{
    UserDefaults::shared().setValue(
        kLayoutCacheKey, QString::fromUtf8(QJsonDocument(m_remotePrefs.toJson()).toJson(QJsonDocument::Compact)));
}

// Reading and applying.

QFont MindEnvironmentPreferencesStore::mindFont(double size, QFont::Weight weight) const
{
    QFont font;
    switch (m_font) {
    // Sets no family of its own, so the application's default family stays and the hint only
    // guides a substitution.
    case MindEnvironmentFontChoice::sans:
        font.setStyleHint(QFont::SansSerif);
        break;
    case MindEnvironmentFontChoice::serif:
        font.setFamilies({QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
        break;
    case MindEnvironmentFontChoice::mono:
        font.setFamilies({QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        break;
    }
    // The scale applies to the size the view asks for: 12 points at 115 percent give 13.8.
    font.setPointSizeF(size * m_textScalePercent / 100.0);
    font.setWeight(weight);
    return font;
}

// Puts the favourites first in the order of the favourites list, then the rest in the order given.
// For styles A, B, C and favourites C, A the ranks are 1, 1001 and 0, which gives C, A, B. The
// offset of 1000 keeps the groups apart as long as there are no more than 1000 favourites.
QList<MindReadingStyleId> MindEnvironmentPreferencesStore::orderedStyleIds(
    const QList<MindReadingStyleId> &styles) const
{
    QList<QPair<qsizetype, MindReadingStyleId>> ranked;
    for (qsizetype i = 0; i < styles.size(); ++i) {
        const qsizetype favorite = m_remotePrefs.favorites.indexOf(styles[i]);
        ranked.append({favorite >= 0 ? favorite : 1000 + i, styles[i]});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<MindReadingStyleId> ordered;
    for (const auto &[rank, style] : ranked)
        ordered.append(style);
    return ordered;
}

QJsonObject MindEnvironmentPreferencesStore::remoteOverridePatch() const
{
    // Percent values travel as fractions, 82 as 0.82, and applyRemote() turns them back. A new
    // percent member needs the conversion in both places.
    QJsonObject patch {{QStringLiteral("textureIntensity"), m_textureIntensity},
        {QStringLiteral("effectIntensity"), m_effectIntensity}, {QStringLiteral("glassBlur"), m_glassBlur},
        {QStringLiteral("panelOpacity"), m_panelOpacityPercent / 100.0},
        {QStringLiteral("textScale"), m_textScalePercent / 100.0}, {QStringLiteral("font"), toRaw(m_font)},
        {QStringLiteral("density"), toRaw(m_density)}, {QStringLiteral("imageBlur"), m_imageBlur},
        {QStringLiteral("imageDim"), m_imageDimPercent / 100.0},
        {QStringLiteral("imagePosition"), toRaw(m_imagePosition)}};
    // A colour that is not set is left out rather than sent as null; its removal from the account
    // is asked for by key name in pushOverrides().
    if (m_backgroundHex)
        patch.insert(QStringLiteral("background"), *m_backgroundHex);
    if (m_accentHex)
        patch.insert(QStringLiteral("accent"), *m_accentHex);
    if (m_bodyHex)
        patch.insert(QStringLiteral("body"), *m_bodyHex);
    return patch;
}

// Takes over the pulled overrides member by member, writing members and storage without the
// setters: those would schedule a push of what has just arrived. One signal at the end covers the
// whole batch.
void MindEnvironmentPreferencesStore::applyRemote(const std::optional<QJsonObject> &overrides)
{
    if (!overrides)
        return;
    const QJsonObject &o = *overrides;
    const auto take = [&o](const char *key, auto parse, int &member, const QString &storedKey, Range range) {
        const QString name = QString::fromLatin1(key);
        if (!o.contains(name))
            return;
        // A number that can't be read keeps the local value, while one out of range is limited: a
        // "panelOpacity" of 0.3 is read as 30 and kept as 45.
        if (const std::optional<qint64> value = parse(o.value(name))) {
            member = range.clamp(*value);
            UserDefaults::shared().setValue(storedKey, member);
        }
    };
    const auto integer = [](const QJsonValue &v) { return parseInt(v); };
    const auto fraction = [](const QJsonValue &v) { return parsePercent(v, 1.0); };
    // The text scale goes up to 135 percent and is sent as 1.35. With the limit 1.0 that would
    // count as a finished percent, round to 1 and end up at the lower bound of 85.
    const auto scale = [](const QJsonValue &v) { return parsePercent(v, 1.5); };
    take("textureIntensity", integer, m_textureIntensity, kTextureKey, kTexture);
    take("effectIntensity", integer, m_effectIntensity, kEffectKey, kEffect);
    take("glassBlur", integer, m_glassBlur, kGlassKey, kGlass);
    take("panelOpacity", fraction, m_panelOpacityPercent, kOpacityKey, kOpacity);
    take("textScale", scale, m_textScalePercent, kTextScaleKey, kTextScale);
    // An unknown or missing name keeps the local font, and the density below follows the same
    // rule.
    if (const auto font = MindEnvironmentFontChoiceRawValues.value(o.value(QStringLiteral("font")))) {
        m_font = *font;
        UserDefaults::shared().setValue(kFontKey, toRaw(m_font));
    }
    if (const auto density = MindEnvironmentDensityChoiceRawValues.value(o.value(QStringLiteral("density")))) {
        m_density = *density;
        UserDefaults::shared().setValue(kDensityKey, toRaw(m_density));
    }
    take("imageBlur", integer, m_imageBlur, kImageBlurKey, kImageBlur);
    take("imageDim", fraction, m_imageDimPercent, kImageDimKey, kImageDim);
    const QJsonValue position = o.value(QStringLiteral("imagePosition"));
    // Differs from font and density: any string changes the position, and an unknown one means
    // `center`. Only a missing key or another JSON type keeps the local value.
    if (position.isString()) {
        m_imagePosition = MindEnvironmentImagePositions::parse(position.toString());
        UserDefaults::shared().setValue(kImagePositionKey, toRaw(m_imagePosition));
    }
    // A present colour key always changes the override: anything but a colour clears it.
    const auto colour = [&o, this](const char *key, std::optional<QString> &member, const QString &storedKey) {
        const QString name = QString::fromLatin1(key);
        if (!o.contains(name))
            return;
        const QJsonValue value = o.value(name);
        member = value.isString() ? parseHex(value.toString()) : std::nullopt;
        persistHex(member, storedKey);
    };
    colour("background", m_backgroundHex, kBackgroundKey);
    colour("accent", m_accentHex, kAccentKey);
    colour("body", m_bodyHex, kBodyKey);
    Q_EMIT overridesChanged();
}

// Merges in a fixed order: the local record, over it the members the account sent, over those the
// local changes not sent yet. The overrides come last and are independent of the layout.
void MindEnvironmentPreferencesStore::applyPulledPrefs(const QJsonObject &prefs)
{
    const MindEnvironmentRemotePrefs pulled = MindEnvironmentRemotePrefs::parse(prefs);
    // A member the sync left out (its local change is not confirmed yet) keeps the local value.
    MindEnvironmentRemotePrefs merged = m_remotePrefs;
    // The parsed record has a value for every member, sent or not, so presence must be asked of
    // the raw object; otherwise a left-out member would reset the local one.
    for (const QString &key : MindEnvironmentRemotePrefs::memberKeys()) {
        if (!prefs.contains(key))
            continue;
        if (key == u"scope")
            merged.scope = pulled.scope;
        else if (key == u"notebookStyles")
            merged.notebookStyles = pulled.notebookStyles;
        else if (key == u"favorites")
            merged.favorites = pulled.favorites;
        else if (key == u"focusMode")
            merged.focusMode = pulled.focusMode;
        else if (key == u"presentationMode")
            merged.presentationMode = pulled.presentationMode;
        else if (key == u"automation")
            merged.automation = pulled.automation;
    }
    // Changes not sent yet are made again over what the account holds.
    for (const LayoutChange &change : m_unsentLayoutChanges)
        change(merged);
    // Set before the signal, so that a listener that changes the layout in response already gets
    // its push timer.
    m_pulled = true;
    // Compared after the unsent changes are made again, so a pull that brings nothing new does not
    // make the views redraw.
    if (merged != m_remotePrefs) {
        m_remotePrefs = merged;
        Q_EMIT remotePrefsChanged();
    }
    storeLayoutCache();
    // Sends what was changed before the first pull, or what an earlier push had to leave for want
    // of a session.
    if (!m_pendingLayoutKeys.isEmpty())
        m_layoutTimer.start(kLayoutDelayMs);
    const QJsonValue overrides = prefs.value(QStringLiteral("overrides"));
    // A record without an overrides object leaves the local overrides as they are.
    if (overrides.isObject())
        applyRemote(overrides.toObject());
}

// Pushes.

void MindEnvironmentPreferencesStore::schedulePush()
{
    m_pushTimer.start(kOverridesDelayMs);
}

// Waits for the session first and builds the patch afterwards, so the push carries the values of
// that moment and not those of the timer's end.
QCoro::Task<void> MindEnvironmentPreferencesStore::pushOverrides(quint64 generation)
{
    QPointer<MindEnvironmentPreferencesStore> self(this);
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    // `self` has to be tested first, as the generation is a member and the store may have been
    // destroyed during the wait. A different generation means that a newer run has taken over the
    // sending.
    if (!self || generation != m_pushGeneration || !session)
        co_return;
    QStringList removeKeys;
    if (m_pendingColorKeyRemoval)
        removeKeys = {QStringLiteral("background"), QStringLiteral("accent"), QStringLiteral("body")};
    // Lowered only past the check above, so a run without a session leaves the removal to the next
    // push, and before the wait below, so that a clear made meanwhile raises it anew. No member is
    // touched after that wait.
    m_pendingColorKeyRemoval = false;
    auto pendingPushMindEnvironmentOverrides = SyncService::pushMindEnvironmentOverrides(
        session->baseURL, session->token, remoteOverridePatch(), removeKeys);
    co_await std::move(pendingPushMindEnvironmentOverrides);
}

QCoro::Task<void> MindEnvironmentPreferencesStore::pushLayout(quint64 generation)
{
    QPointer<MindEnvironmentPreferencesStore> self(this);
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    // Without a session the changes stay unsent and go with the next push.
    if (!self || generation != m_layoutGeneration || !session || m_pendingLayoutKeys.isEmpty())
        co_return;
    // Whole members are sent with their present value: three changes of the automation go out as
    // one "automation" entry holding the result of all three.
    QJsonObject patch;
    for (const QString &key : m_pendingLayoutKeys)
        patch.insert(key, m_remotePrefs.member(key));
    // From here the sync marks these members until the service accepts them.
    m_pendingLayoutKeys.clear();
    // Both lists are emptied together and before the wait. A change made while the push runs fills
    // them again and starts the timer for its own push.
    m_unsentLayoutChanges.clear();
    auto pendingPushMindEnvironmentLayoutMerge
        = SyncService::pushMindEnvironmentLayoutMerge(session->baseURL, session->token, patch);
    co_await std::move(pendingPushMindEnvironmentLayoutMerge);
}

// The background picture's account copy.

void MindEnvironmentPreferencesStore::scheduleCloudUpload()
{
    // Marked before the session is even asked for, so that a run which ends early still leaves the
    // upload to the next pull.
    MindEnvironmentCloudBackground::setPending(MindEnvironmentCloudBackground::Pending::upload);
    detach(runTransfer(MindEnvironmentCloudBackground::Pending::upload), QStringLiteral("Mind background upload"));
}

void MindEnvironmentPreferencesStore::scheduleCloudDelete()
{
    // Replaces an upload still pending, so the latest request decides what happens to the
    // account's copy.
    MindEnvironmentCloudBackground::setPending(MindEnvironmentCloudBackground::Pending::remove);
    detach(runTransfer(MindEnvironmentCloudBackground::Pending::remove), QStringLiteral("Mind background delete"));
}

// Works through the pending mark alone and uses no member of the store after the wait, which is
// why it needs no guarded pointer.
QCoro::Task<void> MindEnvironmentPreferencesStore::runTransfer(MindEnvironmentCloudBackground::Pending transfer)
{
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    // Signed out or offline: still pending, and the next pull tries again.
    if (!session || MindEnvironmentCloudBackground::pending() != transfer)
        co_return;
    // Reached only if the pending transfer is still of the kind this run was started for. An
    // upload overtaken by a delete ends above and leaves the work to the run the delete started.
    auto pendingRetryPending = MindEnvironmentCloudBackground::retryPending(session->baseURL, session->token);
    co_await std::move(pendingRetryPending);
}

// Called during a sync, which supplies address and token, so no session is fetched. The result can
// be dropped, because an unfinished transfer stays marked as pending.
QCoro::Task<void> MindEnvironmentPreferencesStore::retryBackgroundTransfers(QString baseURL, QString token)
{
    auto pendingRetryPending = MindEnvironmentCloudBackground::retryPending(baseURL, token);
    co_await std::move(pendingRetryPending);
}

QCoro::Task<void> MindEnvironmentPreferencesStore::downloadBackground(QString baseURL, QString token, QJsonObject ref)
{
    QPointer<MindEnvironmentPreferencesStore> self(this);
    auto pendingDownloadIfNeeded = MindEnvironmentCloudBackground::downloadIfNeeded(baseURL, token, ref);
    const bool replaced = co_await std::move(pendingDownloadIfNeeded);
    // The store may be gone after the wait, hence the test of `self` before the member call. The
    // setter starts no transfer, so a picture just fetched is not uploaded again.
    if (self && replaced)
        setHasLocalBackgroundImage(MindEnvironmentLocalImage::exists());
}

} // namespace murmela

#include "moc_MindEnvironmentPreferencesStore.cpp"
