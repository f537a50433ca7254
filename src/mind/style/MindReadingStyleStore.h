#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "mind/style/MindReadingStyle.h"

namespace murmela {

class UserDefaults;

// The reading style of the Mind window: the user's global choice (kept under
// "mind_reading_style_id"), the style previewed under the pointer and the notebook in view.
// Every Mind view asks effectiveStyleId() and redraws on changed(). Main thread.
class MindReadingStyleStore final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kStyleKey = "mind_reading_style_id";

    // The environment's layout rule (day and night automation, the notebook's own style) that
    // decides between the global choice and a notebook's style; installed by the environment
    // preferences. Without one the global choice holds.
    using StyleRule
        = std::function<MindReadingStyleId(MindReadingStyleId global, const std::optional<QString> &notebook)>;

    // Reads the stored choice from `defaults` (the shared ones when none); an unknown value reads as
    // `default` and stays stored until the next choice.
    explicit MindReadingStyleStore(UserDefaults *defaults = nullptr, QObject *parent = nullptr);
    static MindReadingStyleStore &shared();

    MindReadingStyleId styleId() const { return m_styleId; }
    std::optional<MindReadingStyleId> previewStyleId() const { return m_preview; }
    std::optional<QString> scopeNotebookId() const { return m_scope; }

    // The preview first, then the rule for `notebookId` (the scope notebook when none).
    MindReadingStyleId effectiveStyleId(const std::optional<QString> &notebookId = std::nullopt) const;
    MindReadingStyle effectiveStyle(const std::optional<QString> &notebookId = std::nullopt) const
    {
        return MindReadingStyles::byId(effectiveStyleId(notebookId));
    }

    // Makes `id` the global choice and ends any preview; the same choice again writes nothing.
    void select(MindReadingStyleId id);
    void setPreviewStyleId(std::optional<MindReadingStyleId> id);
    void setScopeNotebookId(std::optional<QString> notebookId);
    void setStyleRule(StyleRule rule);
    // The rule's inputs changed (a notebook's style, the automation): views redraw.
    void ruleChanged() { Q_EMIT changed(); }

    // A preference pull's `mind_environment_id`: a known style ends the preview and becomes the
    // choice; anything else is ignored. Answers whether it named a style.
    bool applyPulledStyleId(const QString &raw);

Q_SIGNALS:
    // Anything that can change the style in force, also a new application palette under `default`.
    void changed();
    // The global choice changed (select or pull): what the preference push sends.
    void styleIdChanged(murmela::MindReadingStyleId id);

private:
    void setStyleId(MindReadingStyleId id);

    UserDefaults *m_defaults;
    MindReadingStyleId m_styleId = MindReadingStyleId::Default;
    std::optional<MindReadingStyleId> m_preview;
    std::optional<QString> m_scope;
    StyleRule m_rule;
};

} // namespace murmela
