#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

// A short summary at the top of a note's body: from the account service when signed in and
// online, else (and whenever it fails) the first sentence of the text.
class NotesSummaryService final
{
public:
    NotesSummaryService() = delete;

    static constexpr int kTimeoutMs = 25'000;
    static constexpr const char *kPath = "/notes/summary";
    static constexpr const char *kLogPrefix = "notes summary: ";
    // A body that begins with it carries its summary already.
    static constexpr const char16_t *kMarker = u"📋 ";

    struct Response
    {
        QString summary;

        static auto jsonFields() { return std::tuple {json::field("summary", &Response::summary)}; }
    };

    // Empty for a blank text; the service's summary (possibly empty) when it answers; else the
    // heuristic. Never throws.
    static QCoro::Task<QString> summarize(QString text, QString baseURL, std::optional<QString> token, QString locale);

    // The first sentence of at least 20 characters ending in ".", "!" or "?" (the first of each
    // mark), else the text cut to 160 characters. Pure.
    static QString heuristic(const QString &text);

    // Puts the marker and the summary before the note's body; nothing for an empty summary, a gone
    // note or a body that already begins with the marker. True when the note was saved.
    static bool prependSummary(const QString &summary, const QString &noteID);
};

} // namespace murmela
