#pragma once

#include <functional>

#include "foundation/navigation/DraftController.h"

namespace murmela {

// Guards the Self bio draft and the companion chat draft. The Self view binds the callbacks
// that save them.
class SelfBioDraftController final : public DraftController
{
    Q_OBJECT

public:
    explicit SelfBioDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static SelfBioDraftController &shared();

    // The saved bio; the draft is dirty while it differs from it.
    void setBaseline(const QString &bio);
    QString baseline() const { return m_baseline; }
    // The bio as the user is editing it; marks the section dirty or clean against the baseline.
    void setBioDraft(const QString &bio);
    QString bioDraft() const { return m_draft; }

    // Saves the bio (trimmed); bound by the Self view.
    void setSaveCallback(std::function<void(const QString &bio)> callback) { m_save = std::move(callback); }
    // Saves the companion chat draft; bound by the Self chat view.
    void setCompanionDraftSaver(std::function<void()> saver) { m_saveCompanion = std::move(saver); }

    // Saves the companion chat draft, then a dirty, non-blank bio; always proceeds.
    NavigationPrepareResult prepareForNavigation() override;

private:
    QString m_baseline;
    QString m_draft;
    std::function<void(const QString &)> m_save;
    std::function<void()> m_saveCompanion;
};

} // namespace murmela
