#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QFont>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "base/RawValues.h"
#include "mind/appearance/MindEnvironmentBackground.h"
#include "mind/appearance/MindEnvironmentRemotePrefs.h"

namespace murmela {

enum class MindEnvironmentFontChoice { sans, serif, mono };
MURMELA_RAW_VALUES(MindEnvironmentFontChoice, {MindEnvironmentFontChoice::sans, "sans"},
    {MindEnvironmentFontChoice::serif, "serif"}, {MindEnvironmentFontChoice::mono, "mono"})

enum class MindEnvironmentDensityChoice { comfortable, compact };
MURMELA_RAW_VALUES(MindEnvironmentDensityChoice, {MindEnvironmentDensityChoice::comfortable, "comfortable"},
    {MindEnvironmentDensityChoice::compact, "compact"})

// The Mind window's environment: the user's overrides of the reading style, kept in user
// defaults and mirrored to the account's "overrides" 0.65 s after the last change, and the synced
// layout record, pushed member by member 0.4 s after the last change. The layout record is kept
// locally as the last one pulled with the changes made since, and no layout change is sent before
// a pull of this run has applied; changes made before it are made again over the pulled record,
// and a push carries every member changed since the last push went out. The pushes go through the
// sync service, one read-merge-write at a time. Main thread.
class MindEnvironmentPreferencesStore final : public QObject
{
    Q_OBJECT

public:
    // Loads the overrides from user defaults, clamped into their ranges.
    explicit MindEnvironmentPreferencesStore(QObject *parent = nullptr);
    ~MindEnvironmentPreferencesStore() override;

    // The process-wide store, made on first use.
    static MindEnvironmentPreferencesStore &shared();
    // Hands the preference sync this store's part (the pulled object, the pushes to resend, the
    // background image). The Mind appearance calls it at start.
    static void installSyncHandler();
    // The pulled "mind_environment_prefs" object, applied to the shared store without a push back.
    static void applyRemotePrefsObject(const std::optional<QJsonObject> &prefs);

    int textureIntensity() const { return m_textureIntensity; }
    int effectIntensity() const { return m_effectIntensity; }
    int glassBlur() const { return m_glassBlur; }
    int panelOpacityPercent() const { return m_panelOpacityPercent; }
    int textScalePercent() const { return m_textScalePercent; }
    MindEnvironmentFontChoice font() const { return m_font; }
    MindEnvironmentDensityChoice density() const { return m_density; }
    std::optional<QString> overrideBackgroundHex() const { return m_backgroundHex; }
    std::optional<QString> overrideAccentHex() const { return m_accentHex; }
    std::optional<QString> overrideBodyHex() const { return m_bodyHex; }
    int imageBlur() const { return m_imageBlur; }
    int imageDimPercent() const { return m_imageDimPercent; }
    MindEnvironmentImagePosition imagePosition() const { return m_imagePosition; }
    bool hasLocalBackgroundImage() const { return m_hasLocalBackgroundImage; }
    const MindEnvironmentRemotePrefs &remotePrefs() const { return m_remotePrefs; }

    // Override setters: clamp or normalise, store, publish and schedule the overrides push.
    void setTextureIntensity(int value);
    void setEffectIntensity(int value);
    void setGlassBlur(int value);
    void setPanelOpacityPercent(int value);
    void setTextScalePercent(int value);
    void setImageBlur(int value);
    void setImageDimPercent(int value);
    void setFont(MindEnvironmentFontChoice font);
    void setDensity(MindEnvironmentDensityChoice density);
    void setImagePosition(MindEnvironmentImagePosition position);
    // A text that is no colour (or none) unsets the override.
    void setBackgroundHex(const std::optional<QString> &hex);
    void setAccentHex(const std::optional<QString> &hex);
    void setBodyHex(const std::optional<QString> &hex);
    // Unsets the three colours; the next overrides push also deletes them from the account's copy.
    void clearColorOverrides();
    // Set by the customise panel after an import or a removal, and by a download.
    void setHasLocalBackgroundImage(bool present);

    // Layout setters.
    void setScope(MindEnvironmentScope scope);
    // Turning one mode on turns the other off.
    void setFocusMode(bool on);
    void setPresentationMode(bool on);
    void setAutomationEnabled(bool on);
    void setAutomationFollowSystem(bool on);
    void setAutomationLightStyle(MindReadingStyleId style);
    void setAutomationDarkStyle(MindReadingStyleId style);
    // Clamped to 0 to 23.
    void setAutomationDarkFromHour(int hour);
    void setAutomationLightFromHour(int hour);
    // An empty notebook id changes nothing.
    void setNotebookStyle(const QString &notebookId, MindReadingStyleId style);
    // Removes the style's first occurrence, or appends it when absent.
    void toggleFavorite(MindReadingStyleId style);

    // The system font at `size` scaled by the text scale, in the chosen family.
    QFont mindFont(double size, QFont::Weight weight) const;
    // Favourites first in favourite order, then the others in their given order.
    QList<MindReadingStyleId> orderedStyleIds(const QList<MindReadingStyleId> &styles) const;
    // The "overrides" object the overrides push sends.
    QJsonObject remoteOverridePatch() const;
    // Pulled overrides: each present key clamped and stored like its setter, without a push.
    void applyRemote(const std::optional<QJsonObject> &overrides);
    // The pulled object: its layout members (an absent one keeps the local value), the layout
    // changes not sent yet made again over them, then its "overrides" when that is an object.
    void applyPulledPrefs(const QJsonObject &prefs);

    // After an import or a removal: the transfer is kept pending until the service confirms it,
    // and started now.
    void scheduleCloudUpload();
    void scheduleCloudDelete();
    // The pending upload or delete, if any (each pull asks).
    QCoro::Task<void> retryBackgroundTransfers(QString baseURL, QString token);
    // Fetches a newer account copy of the picture and follows its presence.
    QCoro::Task<void> downloadBackground(QString baseURL, QString token, QJsonObject ref);

    // The layout members changed and not yet sent (tests, and the pushes).
    QStringList pendingLayoutKeys() const { return m_pendingLayoutKeys; }

Q_SIGNALS:
    // Any override or the background picture's presence changed.
    void overridesChanged();
    // The layout record changed.
    void remotePrefsChanged();

private:
    using LayoutChange = std::function<void(MindEnvironmentRemotePrefs &)>;

    void load();
    void storeInt(const QString &key, int value);
    void persistHex(const std::optional<QString> &hex, const QString &key);
    void schedulePush();
    // Changes the layout record by `change`, remembers it until it is sent, and schedules the
    // layout push of `keys`.
    void changeLayout(const QStringList &keys, LayoutChange change);
    void storeLayoutCache() const;
    QCoro::Task<void> pushOverrides(quint64 generation);
    QCoro::Task<void> pushLayout(quint64 generation);
    QCoro::Task<void> runTransfer(MindEnvironmentCloudBackground::Pending transfer);

    int m_textureIntensity = 100;
    int m_effectIntensity = 1;
    int m_glassBlur = 20;
    int m_panelOpacityPercent = 82;
    int m_textScalePercent = 100;
    MindEnvironmentFontChoice m_font = MindEnvironmentFontChoice::sans;
    MindEnvironmentDensityChoice m_density = MindEnvironmentDensityChoice::comfortable;
    std::optional<QString> m_backgroundHex;
    std::optional<QString> m_accentHex;
    std::optional<QString> m_bodyHex;
    int m_imageBlur = 0;
    int m_imageDimPercent = 24;
    MindEnvironmentImagePosition m_imagePosition = MindEnvironmentImagePosition::center;
    bool m_hasLocalBackgroundImage = false;
    MindEnvironmentRemotePrefs m_remotePrefs;

    bool m_pendingColorKeyRemoval = false;
    QTimer m_pushTimer;
    QTimer m_layoutTimer;
    // A newer push of the same kind makes an older one that is still waiting for its token stop.
    quint64 m_pushGeneration = 0;
    quint64 m_layoutGeneration = 0;
    bool m_pulled = false;
    QStringList m_pendingLayoutKeys;
    std::vector<LayoutChange> m_unsentLayoutChanges;
};

} // namespace murmela
