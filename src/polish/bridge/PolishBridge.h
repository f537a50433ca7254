#pragma once

#include <cstddef>

#include <QList>
#include <QString>
#include <QStringList>

#include "polish/murmela_core.h"

namespace murmela {

// The application's only way into the polish library: converts to the C records, calls the
// library on the calling thread and frees every copy it made. Keeps no state; thread-safe.
class PolishBridge final
{
public:
    struct SnippetPair
    {
        QString trigger;
        QString expansion;
    };

    // Times in milliseconds from the start of the recording.
    struct PauseSegment
    {
        qint64 startMS = 0;
        qint64 endMS = 0;
        QString text;
    };

    // The library's two C functions; tests hand in stand-ins.
    struct Library
    {
        char *(*polish)(const char *raw, const char *before_text, const char *const *dictionary,
            size_t dictionary_count, const MurmelaSnippet *snippets, size_t snippet_count,
            const MurmelaPauseSegment *segments, size_t segment_count);
        void (*release)(char *text);

        static Library native();
    };

    // The polished text. Never fails: whitespace-only input gives "" without calling the library,
    // and a library that gives no result yields the trimmed raw text.
    static QString polish(const QString &raw, const QStringList &dictionary, const QList<SnippetPair> &snippets,
        const QString &beforeText, const QList<PauseSegment> &pauseSegments);
    static QString polish(const QString &raw, const QStringList &dictionary, const QList<SnippetPair> &snippets,
        const QString &beforeText, const QList<PauseSegment> &pauseSegments, const Library &library);

    PolishBridge() = delete;
};

} // namespace murmela
