#pragma once

#include <functional>

#include <QString>

#include "mind/capture/CaptureRouting.h"

class QWidget;

namespace murmela {

// The dialog shown before a routed dictation is saved, when its rule asks for it: where the text
// goes and why, an excerpt, an editable source title and, for a rule, a box that stops asking.
// Application-modal; `answered` is called once when it closes. Main thread.
namespace CaptureConfirmDialog {

inline constexpr const char *kObjectName = "mindCaptureConfirm";

void present(const QString &notebookTitle, const QString &matchedBy, const QString &snippet,
    const QString &suggestedTitle, bool allowDontAsk, std::function<void(CaptureRouting::CaptureDecision)> answered,
    QWidget *parent = nullptr);

} // namespace CaptureConfirmDialog

} // namespace murmela
