/*
 * Holds the editor's rules apart from its widgets: open() fills the working copy, canSave() judges
 * it, and finished() turns it into the transform to store without changing the copy.
 */
#include "foundation/ui/TransformEditorState.h"

#include "base/Dates.h"

namespace murmela {

namespace {

bool isBlankChar(QChar c)
{
    // A no-break space is a Separator_Space and so blank; a line feed is a control character and
    // so is not.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Blank after trimming spaces of every kind and tabs; a line break is content here.
bool isBlank(const QString &text)
{
    // True for an empty text too, as all_of holds for an empty range.
    return std::all_of(text.begin(), text.end(), isBlankChar);
}

} // namespace

HotkeyBinding TransformEditorState::proposedShortcut()
{
    return HotkeyBinding {
        HotkeyHoldKind::Chord, 17, HotkeyModifier::Command | HotkeyModifier::Shift, HotkeyTrigger::Tap};
}

HotkeyBinding TransformEditorState::recorderDefault()
{
    return HotkeyBinding {HotkeyHoldKind::FunctionKey, 0, 0, HotkeyTrigger::Hold};
}

TransformEditorState TransformEditorState::open(const CustomTransform &transform)
{
    TransformEditorState state;
    state.transform = transform;
    // Without a shortcut the defaults stay: the switch off and proposedShortcut() as the binding.
    if (transform.shortcut) {
        state.shortcut = *transform.shortcut;
        state.assignShortcut = true;
    }
    return state;
}

bool TransformEditorState::canSave() const
{
    return !isBlank(transform.name) && !isBlank(transform.prompt);
}

CustomTransform TransformEditorState::finished(const QDateTime &now) const
{
    CustomTransform result = transform;
    // With the switch off the result has no shortcut, even when the transform was opened with one.
    result.shortcut = assignShortcut ? std::optional<HotkeyBinding>(shortcut) : std::nullopt;
    result.updatedAt = Dates::toIso8601(now);
    return result;
}

} // namespace murmela
