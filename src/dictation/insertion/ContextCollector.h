#pragma once

#include <QStringList>

#include "dictation/cloud/DictationContextPayload.h"
#include "dictation/insertion/TextSelectionSnapshot.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

class AccessibilityInterface;
class ApplicationWorkspace;

// Reads where the user dictates: the frontmost application and the text around the selection
// of the focused field, and builds the dictation's context payload from them.
class ContextCollector final
{
public:
    // The payload keeps at most this many characters of each part of the field.
    static constexpr qint64 textCap = 500;

    struct TextboxReadResult
    {
        // Capped for the payload.
        QString before;
        QString selected;
        QString after;
        // Never absent; its text is the whole selection.
        TextSelectionSnapshot selectionSnapshot;
    };

    ContextCollector(AccessibilityInterface &accessibility, ApplicationWorkspace &workspace);

    /// The focused field around its selection; empty parts on any failure (and for a password field).
    TextboxReadResult readTextboxContext() const;
    /// A context read now from the frontmost application and the focused field; `read`, when
    /// given, receives the field as read for it.
    DictationContextPayload buildPayload(
        const AppConfig &config, const QStringList &dictionary, TextboxReadResult *read = nullptr) const;

    /// One of "email", "personal", "code", "work", "other".
    static QString categorize(const QString &bundleId, const QString &name);
    /// The writing style for an application category under the configuration.
    static QString writingStyle(const QString &category, const AppConfig &config);

private:
    AccessibilityInterface &m_accessibility;
    ApplicationWorkspace &m_workspace;
};

} // namespace murmela
