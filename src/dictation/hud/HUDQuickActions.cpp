/*
 * Builds the quick menu's actions from the model and decides what a press does to the menu. The
 * catalogue functions return actions whose closures hold a guarded pointer to the model and look
 * up its handler when pressed. `structuredSections` filters them into titled groups, which
 * `visibleActions` and `ids` flatten into the order `seedFocus` and `moveFocus` work on.
 * `idleQuickActions` draws on the same catalogue for the flat bar and adds the close step. Closing
 * goes through `dismiss`, and popovers wait for that close when the menu is shown and set to
 * close.
 */
#include "dictation/hud/HUDQuickActions.h"

#include <QPointer>

#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/RecordingHUDViewReactions.h"

namespace murmela {

namespace {

using Handlers = RecordingHUD::PolishHandlers;
using Callback = std::function<void()> Handlers::*;

QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

QColor white(double level)
{
    return rgb(level, level, level);
}

HUDQuickAction make(const char *id, const char *symbol, const char *labelKey, QColor tint,
    std::initializer_list<const char *> keywords, std::function<void()> action)
{
    // `isOn` and `closesMenu` keep their defaults, true and false; callers that need otherwise set
    // them on the result.
    HUDQuickAction made;
    made.id = QString::fromLatin1(id);
    made.symbol = QString::fromLatin1(symbol);
    made.labelKey = QString::fromLatin1(labelKey);
    made.label = hudText(made.labelKey);
    made.tint = tint;
    for (const char *keyword : keywords)
        made.searchKeywords.append(QString::fromLatin1(keyword));
    made.action = std::move(action);
    return made;
}

// An action that presents a popover; it closes the menu itself, so it is never wrapped.
std::function<void()> opensPopover(RecordingHUDModel &model, HUDPublished<bool> RecordingHUDModel::*presented)
{
    // `QPointer` turns null when the model is destroyed, so a press on an action that outlived it
    // does nothing.
    return [model = QPointer<RecordingHUDModel>(&model), presented] {
        if (model)
            HUDQuickActions::presentPopover(*model, presented);
    };
}

HUDQuickAction popoverAction(const char *id, const char *symbol, const char *labelKey, QColor tint,
    std::initializer_list<const char *> keywords, RecordingHUDModel &model,
    HUDPublished<bool> RecordingHUDModel::*presented)
{
    // The flag tells `wrapped` to leave this action alone. A close added after it would come on
    // top of the one `presentPopover` arranges.
    HUDQuickAction made = make(id, symbol, labelKey, tint, keywords, opensPopover(model, presented));
    made.closesMenu = true;
    return made;
}

// Runs the model's callback when it is set, read at the moment of the press.
std::function<void()> run(RecordingHUDModel &model, Callback callback)
{
    // Holds a pointer to the handler member, not a copy of the handler, so one that is set or
    // replaced after the menu was built still takes effect.
    return [model = QPointer<RecordingHUDModel>(&model), callback] {
        if (model && (model->actions.*callback))
            (model->actions.*callback)();
    };
}

std::function<void()> thenClose(RecordingHUDModel &model, std::function<void()> first)
{
    // `first` is called unchecked and must not be empty, as an empty `std::function` throws. The
    // model is tested only afterwards, because `first` may have destroyed it.
    return [model = QPointer<RecordingHUDModel>(&model), first = std::move(first)] {
        first();
        if (model)
            HUDQuickActions::closeAfterAction(*model);
    };
}

HUDQuickAction settingsAction(RecordingHUDModel &model, bool darkScheme)
{
    // Returned without a close step; `idleQuickActions` adds one itself, while `controlActions`
    // passes it on as it is.
    return make("settings", "gearshape", "hud.hover.openSettings", white(darkScheme ? 0.78 : 0.35),
        {"settings", "preferences"}, run(model, &Handlers::onOpenSettings));
}

} // namespace

namespace HUDQuickActions {

QList<HUDQuickAction> captureActions(RecordingHUDModel &model)
{
    // `idleQuickActions` picks from this list by index (0 voice note, 1 scratchpad, 2 notes, 3
    // mind), so reordering or inserting here means adjusting the indices there.
    return {
        make("voice_note", "note.text.badge.plus", "hud.hover.voiceNote", QColor(), {"note", "capture", "voice"},
            run(model, &Handlers::onStartVoiceNote)),
        make("scratchpad", "square.and.pencil", "hud.hover.scratchpad", rgb(0.95, 0.72, 0.45),
            {"scratch", "pad", "write"}, run(model, &Handlers::onOpenScratchpad)),
        make("notes", "note.text", "hud.hover.openNotes", rgb(0.62, 0.88, 0.62), {"notes"},
            run(model, &Handlers::onOpenNotes)),
        make("mind", "brain.head.profile", "hud.hover.mind", rgb(0.72, 0.55, 1.0), {"mind", "brain", "notebook"},
            run(model, &Handlers::onOpenMind)),
    };
}

QList<HUDQuickAction> insertActions(RecordingHUDModel &model)
{
    // Read by index in `idleQuickActions` as well: 0 is paste, 1 is the clipboard popover.
    return {
        make("paste_last", "doc.on.clipboard", "hud.hover.pasteLast", rgb(0.45, 0.78, 1.0), {"paste", "last", "insert"},
            run(model, &Handlers::onPasteLastTranscript)),
        popoverAction("clipboard", "doc.on.clipboard.fill", "hud.hover.clipboard", rgb(0.55, 0.82, 0.95),
            {"clipboard", "history", "insert"}, model, &RecordingHUDModel::isClipboardPopoverPresented),
    };
}

QList<HUDQuickAction> libraryActions(RecordingHUDModel &model)
{
    // Also read by index, 0 to 2, by `idleQuickActions`; `structuredSections` has no group for
    // these.
    return {
        make("voice_library", "waveform", "hud.hover.voiceLibrary", rgb(0.45, 0.72, 0.98),
            {"voice", "library", "audio"}, run(model, &Handlers::onOpenVoiceLibrary)),
        make("insights", "chart.bar.fill", "hud.hover.insights", rgb(0.55, 0.85, 0.65), {"insights", "stats", "wpm"},
            run(model, &Handlers::onOpenInsights)),
        make("meetings", "person.3.fill", "hud.hover.meetings", rgb(0.68, 0.58, 1.0), {"meetings", "record", "soft"},
            run(model, &Handlers::onOpenMeetings)),
    };
}

QList<HUDQuickAction> polishActions(RecordingHUDModel &model)
{
    // A guarded copy for the toggle's closure, which must not hold the bare reference beyond this
    // call.
    QPointer<RecordingHUDModel> guarded(&model);
    const bool enabled = model.autoPolishEnabled;
    // The toggle and the style action already carry the close step while `closesMenu` stays false,
    // so passing them through `wrapped` would add a second one.
    HUDQuickAction autoPolish
        = make("auto_polish", enabled ? "wand.and.stars" : "wand.and.stars.inverse", "hud.autoPolish",
            enabled ? rgb(0.82, 0.62, 1.0) : white(0.5), {"polish", "auto", "wand"}, thenClose(model, [guarded] {
                // The state at the press, not at the menu's evaluation.
                if (guarded && guarded->actions.onAutoPolishChange)
                    guarded->actions.onAutoPolishChange(!guarded->autoPolishEnabled);
            }));
    // Icon, tint and `isOn` show the state at build time, so the list has to be rebuilt for a
    // toggle to show.
    autoPolish.isOn = enabled;
    return {
        autoPolish,
        popoverAction("polish_picker", "slider.horizontal.3", "hud.polishPicker", rgb(0.55, 0.78, 1.0),
            {"cleanup", "level", "polish"}, model, &RecordingHUDModel::isPolishPopoverPresented),
        make("style", "textformat", "hud.configureStyle", rgb(0.95, 0.72, 0.45), {"style", "settings"},
            thenClose(model, run(model, &Handlers::onOpenStyleSettings))),
    };
}

QList<HUDQuickAction> controlActions(RecordingHUDModel &model, bool recording, bool darkScheme)
{
    QList<HUDQuickAction> actions;
    if (recording && model.phase == RecordingHUDModel::Phase::Listening) {
        if (model.isHandsFree)
            actions.append(make("finish", "stop.fill", "hud.hover.finish", rgb(1.0, 0.45, 0.42),
                {"finish", "stop", "done"}, run(model, &Handlers::onFinishRecording)));
        actions.append(make("cancel", "xmark", "hud.hover.cancel", rgb(0.95, 0.38, 0.38), {"cancel", "esc"},
            run(model, &Handlers::onCancelRecording)));
    }
    // Added outside the condition, so this list is never empty before a search filters it.
    actions.append(settingsAction(model, darkScheme));
    return actions;
}

QList<HUDQuickAction> idleQuickActions(RecordingHUDModel &model, bool darkScheme)
{
    const HudQuickMenuActions flags = model.quickMenuActions;
    // The lists are built in full whatever the flags say; the flags only choose what is copied
    // into the bar.
    const QList<HUDQuickAction> capture = captureActions(model);
    const QList<HUDQuickAction> insert = insertActions(model);
    const QList<HUDQuickAction> library = libraryActions(model);
    QList<HUDQuickAction> bar;
    if (flags.dictate) {
        // Not part of any catalogue list, so it gets its close step here. It has no keywords, as
        // the bar is not filtered in this function.
        HUDQuickAction dictate = make("dictate", "mic.fill", "menu.dictate", QColor(), {},
            thenClose(model, run(model, &Handlers::onStartDictation)));
        bar.append(dictate);
    }
    // The bar's own order: the clipboard comes right after the voice note.
    const std::pair<bool, HUDQuickAction> entries[] = {
        {flags.pasteLast, insert[0]},
        {flags.voiceNote, capture[0]},
        {flags.clipboard, insert[1]},
        {flags.notes, capture[2]},
        {flags.scratchpad, capture[1]},
        {flags.mind, capture[3]},
        {flags.voiceLibrary, library[0]},
        {flags.insights, library[1]},
        {flags.meetings, library[2]},
    };
    // `wrapped` adds the close step to each admitted action except the clipboard, which closes the
    // menu through `presentPopover`.
    for (const auto &[admitted, action] : entries)
        if (admitted)
            bar.append(wrapped(model, action));
    if (flags.settings) {
        HUDQuickAction settings = settingsAction(model, darkScheme);
        settings.action = thenClose(model, settings.action);
        bar.append(settings);
    }
    return bar;
}

HUDQuickAction wrapped(RecordingHUDModel &model, HUDQuickAction action)
{
    if (action.closesMenu)
        return action;
    // The close step checks `closeMenuOnAction` when pressed, so wrapping is right even while that
    // setting is off.
    action.action = thenClose(model, std::move(action.action));
    return action;
}

void presentPopover(RecordingHUDModel &model, HUDPublished<bool> RecordingHUDModel::*presented)
{
    // Waiting makes sense only if a close is going to happen. With the menu hidden or set to stay
    // open, the popover is presented directly below.
    if (model.closeMenuOnAction && RecordingHUDViewState::showsHoverMenu(model)) {
        // The request is registered before the close starts, so it is already in place when the
        // close is handled, even if that happens within the call.
        model.presentAfterMenuClose(presented);
        closeAfterAction(model);
        return;
    }
    model.*presented = true;
}

void closeAfterAction(RecordingHUDModel &model)
{
    if (model.closeMenuOnAction)
        dismiss(model);
}

void dismiss(RecordingHUDModel &model)
{
    // The reason is stored first so that anything reacting to the forced close can already read
    // it.
    model.pendingMenuCloseReason = HUDHoverCloseReason::UserDismiss;
    model.forceHoverMenuClosed(HUDHoverCloseReason::UserDismiss);
}

QList<HUDQuickAction> filtered(const QList<HUDQuickAction> &actions, const QString &query)
{
    // A query of blanks only trims to nothing and keeps the full list, as an empty one does.
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return actions;
    QList<HUDQuickAction> kept;
    for (const HUDQuickAction &action : actions) {
        // One substring hit in the label or in a keyword is enough, and the order is kept. Among
        // the capture actions, " Note" becomes "note" and matches `voice_note`, `notes` and also
        // `mind`, through its keyword "notebook".
        bool matches = action.label.toLower().contains(q);
        for (const QString &keyword : action.searchKeywords)
            matches = matches || keyword.toLower().contains(q);
        if (matches)
            kept.append(action);
    }
    return kept;
}

QList<HUDQuickSection> structuredSections(
    RecordingHUDModel &model, bool includePolish, bool includeRecordingControls, const QString &query, bool darkScheme)
{
    // Each group is filtered before it is known whether it will be shown; the loop below drops
    // those left empty, so no title stands without tiles.
    QList<HUDQuickSection> candidates {
        {QStringLiteral("hud.hover.sectionCapture"), filtered(captureActions(model), query)},
        {QStringLiteral("hud.hover.sectionInsert"), filtered(insertActions(model), query)},
    };
    if (includePolish)
        candidates.append({QStringLiteral("hud.hover.sectionPolish"), filtered(polishActions(model), query)});
    candidates.append({QStringLiteral("hud.hover.sectionControl"),
        filtered(controlActions(model, includeRecordingControls, darkScheme), query)});
    QList<HUDQuickSection> sections;
    for (const HUDQuickSection &section : candidates)
        if (!section.actions.isEmpty())
            sections.append(section);
    return sections;
}

QList<HUDQuickAction> visibleActions(const QList<HUDQuickSection> &sections)
{
    // Keeps the order of sections and of the actions in them, so focus follows the order of the
    // list.
    QList<HUDQuickAction> all;
    for (const HUDQuickSection &section : sections)
        all.append(section.actions);
    return all;
}

std::optional<QString> trailingHint(const QString &query, bool nothingVisible, const QString &statusHint)
{
    // An empty `statusHint` comes back as a present, empty string, not as none.
    if (query.isEmpty())
        return statusHint;
    if (nothingVisible)
        return hudText(QStringLiteral("hud.menu.searchEmpty"));
    return std::nullopt;
}

std::optional<QString> seedFocus(const QStringList &ids, const std::optional<QString> &focused)
{
    // A focus that a search has filtered out is not in `ids` any more and falls back to the first
    // one.
    if (focused && ids.contains(*focused))
        return focused;
    if (ids.isEmpty())
        return std::nullopt;
    return ids.first();
}

std::optional<QString> moveFocus(
    HUDFocusMove move, const QStringList &ids, const std::optional<QString> &focused, bool rightToLeft)
{
    const qsizetype n = ids.size();
    // With nothing to move through the focus is returned untouched, even a stale one, whereas
    // `seedFocus` gives none for an empty list.
    if (n == 0)
        return focused;
    bool next = false;
    switch (move) {
    case HUDFocusMove::Up:
        next = false;
        break;
    case HUDFocusMove::Down:
        next = true;
        break;
    case HUDFocusMove::Left:
        // In a right-to-left layout the following item lies to the left, so Left moves forward
        // there. Up and Down do not depend on the direction.
        next = rightToLeft;
        break;
    case HUDFocusMove::Right:
        next = !rightToLeft;
        break;
    case HUDFocusMove::Other:
        return focused;
    }
    // -1 covers both no focus and a focus missing from the list. Ids must be unique: `indexOf`
    // finds the first match, so a repeated id would send the focus back to its earlier place.
    const qsizetype at = focused ? ids.indexOf(*focused) : -1;
    // Without a usable position, moving forward enters at the first item and moving back at the
    // last.
    if (at < 0)
        return next ? ids.first() : ids.last();
    // With 4 ids, forward from 3 gives 4 % 4 = 0 and back from 0 gives (0 - 1 + 4) % 4 = 3. Adding
    // n matters because `%` of a negative number is not positive in C++, and `at` needs a valid
    // index.
    return ids.at(next ? (at + 1) % n : (at - 1 + n) % n);
}

QStringList ids(const QList<HUDQuickAction> &actions)
{
    QStringList all;
    for (const HUDQuickAction &action : actions)
        all.append(action.id);
    return all;
}

} // namespace HUDQuickActions

} // namespace murmela
