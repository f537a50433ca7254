#pragma once

#include "foundation/navigation/DraftController.h"

namespace murmela {

// The compose window's draft.
struct ComposeDraft
{
    QString intent = QStringLiteral("reply");
    QString profile = QStringLiteral("email");
    QString instruction;
    QString thread;
    QString text;

    friend bool operator==(const ComposeDraft &, const ComposeDraft &) = default;
};

// Keeps the compose draft in the user defaults ("compose.draft.*") across visits and launches.
// The stored draft is restored when the controller is created. The draft is dirty while its
// fingerprint differs from the one taken at the last save or restore.
class ComposeDraftController final : public DraftController
{
    Q_OBJECT

public:
    explicit ComposeDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static ComposeDraftController &shared();

    // The compose window's current draft; the section is dirty while it differs from the baseline.
    void setDraft(const ComposeDraft &draft);
    ComposeDraft draft() const { return m_draft; }

    // The five fields joined by U+001E, so that each keeps its place; compared, never stored.
    QString fingerprint() const;
    static QString fingerprint(const ComposeDraft &draft);
    // The fingerprint at the last save or restore.
    QString baselineFingerprint() const { return m_baseline; }
    // Restores the stored draft and takes it as the baseline: the section is clean.
    void restoreAsBaseline();

    // Takes the stored texts into the draft: a non-empty intent or profile, and any stored
    // instruction, thread or text (empty ones too); what is not stored stays. The dirty state
    // is left to the caller.
    void restoreFromDefaults();
    // Writes the current draft to the user defaults.
    void persistToDefaults();
    // The draft last written, empty fields where nothing was stored.
    static ComposeDraft storedDraft();

    // Persists, takes the draft as the baseline, marks the section clean and proceeds.
    NavigationPrepareResult prepareForNavigation() override;

Q_SIGNALS:
    void draftChanged();

private:
    void applyDirtyRule();

    ComposeDraft m_draft;
    QString m_baseline;
};

} // namespace murmela
