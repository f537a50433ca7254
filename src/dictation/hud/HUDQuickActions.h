#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "dictation/hud/RecordingHUDModel.h"

namespace murmela {

// One action the quick menu offers: an orb of the idle bar or a tile of a section.
struct HUDQuickAction
{
    QString id;
    QString symbol;
    QString labelKey;
    QString label;
    // Invalid stands for the desktop's accent colour, resolved where it is drawn.
    QColor tint;
    QStringList searchKeywords;
    bool isOn = true;
    // The action closes the menu itself (it opens a popover): not wrapped in a close.
    bool closesMenu = false;
    std::function<void()> action;
};

// One titled group of the sectioned tile list, already filtered.
struct HUDQuickSection
{
    QString titleKey;
    QList<HUDQuickAction> actions;
};

enum class HUDFocusMove { Up, Down, Left, Right, Other };

// The quick menu's catalogue of actions, its gating, search, sections and keyboard focus. Every
// list is built afresh from the model, so labels follow the UI language and flags take effect at
// once; an unset callback of the model makes its action do nothing. Main thread.
namespace HUDQuickActions {

QList<HUDQuickAction> captureActions(RecordingHUDModel &model);
QList<HUDQuickAction> insertActions(RecordingHUDModel &model);
QList<HUDQuickAction> libraryActions(RecordingHUDModel &model);
QList<HUDQuickAction> polishActions(RecordingHUDModel &model);
/// Finish (hands-free only) and cancel while `recording` and listening, then always settings.
QList<HUDQuickAction> controlActions(RecordingHUDModel &model, bool recording, bool darkScheme);
/// The idle bar's orbs in their fixed order, each admitted by its flag of `quickMenuActions`.
QList<HUDQuickAction> idleQuickActions(RecordingHUDModel &model, bool darkScheme);
/// `action` that closes the menu after running, when the model asks for that; one that closes
/// the menu itself stays as it is.
HUDQuickAction wrapped(RecordingHUDModel &model, HUDQuickAction action);
/// Closes the menu after an action when `closeMenuOnAction` is on.
void closeAfterAction(RecordingHUDModel &model);
/// Presents the popover of `presented` from the menu: after the menu's close has been handled
/// when the action closes the menu, at once when the menu stays (or is not shown).
void presentPopover(RecordingHUDModel &model, HUDPublished<bool> RecordingHUDModel::*presented);
/// Closes the menu as dismissed by the user, whatever `closeMenuOnAction` says (Escape).
void dismiss(RecordingHUDModel &model);

/// The actions whose lower-cased label or keywords contain the trimmed, lower-cased query.
QList<HUDQuickAction> filtered(const QList<HUDQuickAction> &actions, const QString &query);
/// The non-empty sections in order: capture, insert, polish (when asked), control.
QList<HUDQuickSection> structuredSections(
    RecordingHUDModel &model, bool includePolish, bool includeRecordingControls, const QString &query, bool darkScheme);
/// The sections' actions in one flat list: the order focus runs through.
QList<HUDQuickAction> visibleActions(const QList<HUDQuickSection> &sections);
/// The hint line under the sections: `statusHint` without a query, the search-empty text when a
/// query matches nothing, none otherwise. The raw query counts, untrimmed.
std::optional<QString> trailingHint(const QString &query, bool nothingVisible, const QString &statusHint);

/// The current focus when still among `ids`, else the first id (none for no ids).
std::optional<QString> seedFocus(const QStringList &ids, const std::optional<QString> &focused);
/// The focus after an arrow key, wrapping at both ends; left and right swap in right-to-left.
std::optional<QString> moveFocus(
    HUDFocusMove move, const QStringList &ids, const std::optional<QString> &focused, bool rightToLeft);
QStringList ids(const QList<HUDQuickAction> &actions);

} // namespace HUDQuickActions

} // namespace murmela
