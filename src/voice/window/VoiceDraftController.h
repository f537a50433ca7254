#pragma once

#include <QPointer>

#include "foundation/navigation/DraftController.h"
#include "voice/window/VoiceLibraryDraftModel.h"

namespace murmela {

// Keeps the voice library's search, filters and selection across visits and launches. The
// library window marks it dirty on every change of those fields.
class VoiceDraftController final : public DraftController
{
    Q_OBJECT

public:
    explicit VoiceDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static VoiceDraftController &shared();

    // Holds `model` weakly and fills it from the stored state; called each time the library
    // window appears, before the window reloads the model.
    void bind(VoiceLibraryDraftModel &model);
    // Stores the bound model's state; without a live model stores nothing. Always proceeds.
    NavigationPrepareResult prepareForNavigation() override;

    VoiceLibraryDraftModel *boundModel() const { return m_boundVM; }

private:
    QPointer<VoiceLibraryDraftModel> m_boundVM;
};

} // namespace murmela
