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
// The stored draft is restored when the controller is created.
class ComposeDraftController final : public DraftController
{
    Q_OBJECT

public:
    explicit ComposeDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static ComposeDraftController &shared();

    // The compose window's current draft; a change marks the section dirty.
    void setDraft(const ComposeDraft &draft);
    ComposeDraft draft() const { return m_draft; }

    // Takes the stored texts into the draft: a non-empty intent or profile, and any stored
    // instruction, thread or text (empty ones too); what is not stored stays. The dirty state
    // is left to the caller.
    void restoreFromDefaults();
    // Writes the current draft to the user defaults.
    void persistToDefaults();
    // The draft last written, empty fields where nothing was stored.
    static ComposeDraft storedDraft();

    // Persists, marks the section clean and proceeds.
    NavigationPrepareResult prepareForNavigation() override;

private:
    ComposeDraft m_draft;
};

} // namespace murmela
