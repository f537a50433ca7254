#pragma once

namespace murmela {

class SearchIndex;

// Keeps the notes findable in the desktop's system-wide search. Main thread.
class NotesSpotlightIndexer final
{
public:
    NotesSpotlightIndexer() = delete;

    // The domain of the notes' items, beside the clipboard's.
    static constexpr const char *kDomain = "app.murmela.notes";

    // Called once at launch. No desktop index takes application items, so none is kept up to
    // date: the log says once that the notes are not indexed. Answers whether they are.
    static bool install(SearchIndex &index);
};

} // namespace murmela
