#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QObject>

#include "foundation/transforms/CustomTransformsCollection.h"

namespace murmela {

// The state behind the custom transforms settings section. It owns no data: it edits the host's
// copy of the collection and hands every change to `onSave` straight away.
class CustomTransformsSectionModel final : public QObject
{
    Q_OBJECT

public:
    using SaveHandler = std::function<void(const CustomTransformsCollection &)>;

    CustomTransformsSectionModel(CustomTransformsCollection transforms, SaveHandler onSave, QObject *parent = nullptr);

    const CustomTransformsCollection &transforms() const { return m_transforms; }
    // Takes a new copy from the host (for example after a sync); calls no save.
    void setTransforms(const CustomTransformsCollection &transforms);

    // The Add action is offered only while fewer than the maximum exist.
    bool canAdd() const { return m_transforms.items.size() < CustomTransformsCollection::kMaxItems; }
    const std::optional<CustomTransform> &editing() const { return m_editing; }
    bool showEditor() const { return m_showEditor; }

    // Opens the editor on a new, empty, enabled transform with a fresh upper-case UUID.
    void add();
    // Opens the editor on the transform with `id`, as shown.
    void edit(const QString &id);
    // Closes the editor without saving.
    void cancelEditor();
    // Stores `transform` (replace by id, else append). A new transform when the list is already
    // full changes nothing and saves nothing: the answer is false and the editor stays open.
    bool saveFromEditor(const CustomTransform &transform);
    // Sets the enabled switch of the transform with `id`; unknown ids change nothing.
    void setEnabled(const QString &id, bool enabled);
    // Removes the rows at `positions` (positions of the list as it stands).
    void remove(QList<int> positions);

Q_SIGNALS:
    void transformsChanged();
    void editorChanged();

private:
    void commit(const CustomTransformsCollection &transforms);
    void setShowEditor(bool shown);

    CustomTransformsCollection m_transforms;
    SaveHandler m_onSave;
    std::optional<CustomTransform> m_editing;
    bool m_showEditor = false;
};

} // namespace murmela
