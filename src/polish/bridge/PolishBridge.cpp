#include "polish/bridge/PolishBridge.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

static_assert(sizeof(MurmelaSnippet) == 16);
static_assert(sizeof(MurmelaPauseSegment) == 24);

namespace murmela {

namespace {

struct FreeCString
{
    void operator()(char *text) const { std::free(text); }
};

// A heap copy for the library to borrow; null when the copy could not be made.
using CString = std::unique_ptr<char, FreeCString>;

CString duplicateCString(const QString &text)
{
    return CString(::strdup(text.toUtf8().constData()));
}

// The library's answer, handed back to the library's own release on every path (NULL included).
struct LibraryResult
{
    LibraryResult(const PolishBridge::Library &library, char *text)
        : release(library.release)
        , text(text)
    {
    }
    ~LibraryResult() { release(text); }
    LibraryResult(const LibraryResult &) = delete;
    LibraryResult &operator=(const LibraryResult &) = delete;

    void (*release)(char *);
    char *text;
};

} // namespace

PolishBridge::Library PolishBridge::Library::native()
{
    return {murmela_polish, murmela_string_free};
}

QString PolishBridge::polish(const QString &raw, const QStringList &dictionary, const QList<SnippetPair> &snippets,
    const QString &beforeText, const QList<PauseSegment> &pauseSegments)
{
    return polish(raw, dictionary, snippets, beforeText, pauseSegments, Library::native());
}

QString PolishBridge::polish(const QString &raw, const QStringList &dictionary, const QList<SnippetPair> &snippets,
    const QString &beforeText, const QList<PauseSegment> &pauseSegments, const Library &library)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        return QString();
    try {
        const CString rawCopy = duplicateCString(trimmed);
        if (!rawCopy)
            return trimmed;
        // The library trims the before-text itself, so it goes over untrimmed.
        const CString beforeCopy = beforeText.isEmpty() ? CString() : duplicateCString(beforeText);

        // The vectors of copies own the strings; the C records only borrow them.
        std::vector<CString> copies;
        std::vector<const char *> terms;
        for (const QString &term : dictionary) {
            CString copy = duplicateCString(term);
            if (!copy)
                continue;
            terms.push_back(copy.get());
            copies.push_back(std::move(copy));
        }
        std::vector<MurmelaSnippet> cSnippets;
        for (const SnippetPair &pair : snippets) {
            CString trigger = duplicateCString(pair.trigger);
            CString expansion = trigger ? duplicateCString(pair.expansion) : CString();
            if (!trigger || !expansion)
                continue;
            cSnippets.push_back({trigger.get(), expansion.get()});
            copies.push_back(std::move(trigger));
            copies.push_back(std::move(expansion));
        }
        std::vector<MurmelaPauseSegment> cSegments;
        for (const PauseSegment &segment : pauseSegments) {
            CString text = duplicateCString(segment.text);
            if (!text)
                continue;
            cSegments.push_back({segment.startMS, segment.endMS, text.get()});
            copies.push_back(std::move(text));
        }

        const LibraryResult result(library,
            library.polish(rawCopy.get(), beforeCopy.get(), terms.data(), terms.size(), cSnippets.data(),
                cSnippets.size(), cSegments.data(), cSegments.size()));
        return result.text ? QString::fromUtf8(result.text) : trimmed;
    } catch (...) {
        // Only running out of memory gets here; the dictation still keeps its words.
        return trimmed;
    }
}

} // namespace murmela
