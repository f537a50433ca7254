/*
 * Keeps the transform list and the editor state behind the settings section. A change made here
 * goes to a copy of the list first, then through commit, which stores it, signals the view and
 * calls the save handler. A list that comes from the host takes the same signal but skips the
 * handler, so it isn't sent back as a save.
 */
#include "foundation/ui/CustomTransformsSectionModel.h"

#include <algorithm>

#include <QUuid>

namespace murmela {

CustomTransformsSectionModel::CustomTransformsSectionModel(
    CustomTransformsCollection transforms, SaveHandler onSave, QObject *parent)
    : QObject(parent)
    , m_transforms(std::move(transforms))
    , m_onSave(std::move(onSave))
{
}

void CustomTransformsSectionModel::setTransforms(const CustomTransformsCollection &transforms)
{
    // An equal list stops here, so the view isn't rebuilt for nothing.
    if (transforms == m_transforms)
        return;
    m_transforms = transforms;
    Q_EMIT transformsChanged();
}

void CustomTransformsSectionModel::add()
{
    CustomTransform transform;
    transform.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    transform.enabled = true;
    m_editing = transform;
    // m_editing is set before this, as listeners read it during the signal. From a closed editor
    // the signal comes twice, here and below; with the editor already shown, only the one below
    // comes.
    setShowEditor(true);
    Q_EMIT editorChanged();
}

void CustomTransformsSectionModel::edit(const QString &id)
{
    for (const CustomTransform &transform : m_transforms.items) {
        if (transform.id == id) {
            m_editing = transform;
            setShowEditor(true);
            Q_EMIT editorChanged();
            return;
        }
    }
}

void CustomTransformsSectionModel::cancelEditor()
{
    setShowEditor(false);
}

bool CustomTransformsSectionModel::saveFromEditor(const CustomTransform &transform)
{
    CustomTransformsCollection next = m_transforms;
    next.upsert(transform);
    const bool stored = std::any_of(
        next.items.begin(), next.items.end(), [&](const CustomTransform &item) { return item == transform; });
    // upsert drops a new id silently when the list is full; the editor must not pretend it saved.
    if (!stored)
        return false;
    commit(next);
    setShowEditor(false);
    return true;
}

void CustomTransformsSectionModel::setEnabled(const QString &id, bool enabled)
{
    CustomTransformsCollection next = m_transforms;
    for (CustomTransform &transform : next.items) {
        if (transform.id == id) {
            transform.enabled = enabled;
            commit(next);
            return;
        }
    }
}

void CustomTransformsSectionModel::remove(QList<int> positions)
{
    // Highest first, so a removal doesn't shift the rows still to go: {1, 3, 1} becomes 3, 1, and
    // taking out 3 leaves row 1 in place.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    CustomTransformsCollection next = m_transforms;
    bool removed = false;
    for (int position : positions) {
        if (position >= 0 && position < next.items.size()) {
            next.items.removeAt(position);
            removed = true;
        }
    }
    if (removed)
        commit(next);
}

void CustomTransformsSectionModel::commit(const CustomTransformsCollection &transforms)
{
    // Stored before the signal, since listeners read the list back through transforms().
    m_transforms = transforms;
    Q_EMIT transformsChanged();
    if (m_onSave)
        m_onSave(m_transforms);
}

void CustomTransformsSectionModel::setShowEditor(bool shown)
{
    if (m_showEditor == shown)
        return;
    m_showEditor = shown;
    Q_EMIT editorChanged();
}

} // namespace murmela

#include "moc_CustomTransformsSectionModel.cpp"
