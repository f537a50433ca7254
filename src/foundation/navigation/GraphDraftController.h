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
// The stored drafts are restored when the controller is created.
class GraphDraftController final : public DraftController
{
    Q_OBJECT

public:
    explicit GraphDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static GraphDraftController &shared();

    // The graph view's current drafts; a change marks the section dirty.
    void setDraft(const GraphDraft &draft);
    GraphDraft draft() const { return m_draft; }

    // Takes the stored drafts: any stored extract text and entity name (empty ones too), a
    // non-empty entity kind, and the stored selection or none. The dirty state is left to the
    // caller.
    void restoreFromDefaults();
    // Writes the current drafts to the user defaults.
    void persistToDefaults();
    // The drafts last written.
    static GraphDraft storedDraft();

    // Persists, marks the section clean and proceeds.
    NavigationPrepareResult prepareForNavigation() override;

private:
    GraphDraft m_draft;
};

} // namespace murmela
