#pragma once

#include <optional>

#include "foundation/navigation/DraftController.h"

namespace murmela {

// The graph view's draft fields.
struct GraphDraft
{
    QString extractText;
    QString newEntityName;
    QString newEntityKind = QStringLiteral("person");
    std::optional<QString> selectedEntity;

    friend bool operator==(const GraphDraft &, const GraphDraft &) = default;
};

// Keeps the graph view's drafts in the user defaults ("graph.draft.*") across visits and launches.
// The section is dirty while the draft's fingerprint differs from the one taken at the last save or
// restore. Drafts stored under the earlier keys are read once, when the current keys are missing.
class GraphDraftController final : public DraftController
{
    Q_OBJECT

public:
    explicit GraphDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static GraphDraftController &shared();

    // The graph view's current drafts; the section's state is judged again by fingerprint.
    void setDraft(const GraphDraft &draft);
    GraphDraft draft() const { return m_draft; }

    // The extract text, name, kind and selection (empty when none) joined by U+001E.
    QString fingerprint() const { return fingerprint(m_draft); }
    static QString fingerprint(const GraphDraft &draft);
    QString baselineFingerprint() const { return m_baseline; }

    // After a successful extraction; after an entity was created (the kind stays for the next).
    void clearExtract();
    void clearNewEntityFields();

    // Takes the stored drafts: any stored extract text and entity name (empty ones too), a
    // non-empty entity kind, and the stored selection or none. The dirty state is left to the
    // caller.
    void restoreFromDefaults();
    // What a shown view does: restore, take the draft as the baseline, clean.
    void restoreAsBaseline();
    // Writes the current drafts to the user defaults.
    void persistToDefaults();
    // The drafts last written.
    static GraphDraft storedDraft();

    // Persists, takes the draft as the baseline, marks the section clean and proceeds.
    NavigationPrepareResult prepareForNavigation() override;

private:
    void rejudge();

    GraphDraft m_draft;
    QString m_baseline;
};

} // namespace murmela
