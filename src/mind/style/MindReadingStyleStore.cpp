/*
 * Resolves the user's global reading style, a passing preview and a notebook scope to the one
 * style in force. A change to any of them emits changed(), but only setStyleId() writes the
 * defaults and emits styleIdChanged(), so a preview reaches the views without being stored.
 * select() and applyPulledStyleId() both lead there.
 */
#include "mind/style/MindReadingStyleStore.h"

#include "base/UserDefaults.h"
#include "foundation/appearance/AppearanceStore.h"

namespace murmela {

MindReadingStyleStore::MindReadingStyleStore(UserDefaults *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults ? defaults : &UserDefaults::shared())
{
    const QString stored = m_defaults->stringValue(QString::fromLatin1(kStyleKey));
    m_styleId = MindReadingStyles::fromRawValue(stored).value_or(MindReadingStyleId::Default);
    // `default` takes its colours from the application palette: its views redraw with it.
    connect(&AppearanceStore::shared(), &AppearanceStore::paletteChanged, this, [this] {
        if (m_styleId == MindReadingStyleId::Default)
            Q_EMIT changed();
    });
}

MindReadingStyleStore &MindReadingStyleStore::shared()
{
    // Made on first use and never deleted, so it outlives static objects destroyed at exit.
    static MindReadingStyleStore *store = new MindReadingStyleStore;
    return *store;
}

MindReadingStyleId MindReadingStyleStore::effectiveStyleId(const std::optional<QString> &notebookId) const
{
    if (m_preview)
        return *m_preview;
    // An id passed in wins over the scope; with neither, the rule receives an empty notebook.
    const std::optional<QString> notebook = notebookId ? notebookId : m_scope;
    return m_rule ? m_rule(m_styleId, notebook) : m_styleId;
}

void MindReadingStyleStore::select(MindReadingStyleId id)
{
    // The preview outranks the global choice and would hide the new one, so it ends first, even
    // when `id` is already chosen.
    setPreviewStyleId(std::nullopt);
    if (id != m_styleId)
        setStyleId(id);
}

void MindReadingStyleStore::setPreviewStyleId(std::optional<MindReadingStyleId> id)
{
    if (id == m_preview)
        return;
    m_preview = id;
    Q_EMIT changed();
}

void MindReadingStyleStore::setScopeNotebookId(std::optional<QString> notebookId)
{
    if (notebookId == m_scope)
        return;
    m_scope = std::move(notebookId);
    Q_EMIT changed();
}

void MindReadingStyleStore::setStyleRule(StyleRule rule)
{
    m_rule = std::move(rule);
    Q_EMIT changed();
}

bool MindReadingStyleStore::applyPulledStyleId(const QString &raw)
{
    const auto id = MindReadingStyles::fromRawValue(raw);
    if (!id)
        return false;
    select(*id);
    return true;
}

void MindReadingStyleStore::setStyleId(MindReadingStyleId id)
{
    // Field and defaults are set before the signals, so a handler already reads the new choice.
    m_styleId = id;
    m_defaults->setValue(QString::fromLatin1(kStyleKey), toRaw(id));
    Q_EMIT styleIdChanged(id);
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_MindReadingStyleStore.cpp"
