#pragma once

#include <optional>

#include "foundation/navigation/DraftController.h"

namespace murmela {

// The graph view's draft fields.
struct GraphDraft
{
    QString extractText;
    QString newEntityName;
    QString newEntityKind;
    std::optional<QString> selectedEntity;

    friend bool operator==(const GraphDraft &, const GraphDraft &) = default;
};

// Keeps the graph view's drafts in the user defaults ("graph.draft.*") across visits and launches.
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
