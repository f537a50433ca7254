#pragma once

#include <QDateTime>

#include "foundation/config/HotkeyBinding.h"
#include "foundation/transforms/CustomTransform.h"

namespace murmela {

// The working copy of the transform editor: the transform, whether it gets a shortcut, and the
// shortcut being edited (kept while the switch is off).
struct TransformEditorState
{
    CustomTransform transform;
    bool assignShortcut = false;
    HotkeyBinding shortcut = proposedShortcut();

    bool operator==(const TransformEditorState &) const = default;

    // Command-Shift-T, tapped: offered when the transform has no shortcut yet.
    static HotkeyBinding proposedShortcut();
    // The function key held: what the recorder's reset restores.
    static HotkeyBinding recorderDefault();

    // The editor as it opens on `transform`.
    static TransformEditorState open(const CustomTransform &transform);

    // False while the name or the prompt is empty once spaces and tabs (not line breaks) are
    // trimmed; the texts themselves stay as typed.
    bool canSave() const;
    // The transform to save: the shortcut per the switch and `updatedAt` stamped with `now`.
    CustomTransform finished(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
};

} // namespace murmela
