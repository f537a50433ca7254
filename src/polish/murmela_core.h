/* The polish library's C interface: raw transcript in, polished text out. */
#ifndef MURMELA_CORE_H
#define MURMELA_CORE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define MURMELA_CORE_API __attribute__((visibility("default")))
#else
#define MURMELA_CORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One snippet: the spoken trigger and the text that replaces it (16 bytes). */
typedef struct MurmelaSnippet
{
    const char *trigger;
    const char *expansion;
} MurmelaSnippet;

/* One timed piece of the transcription, times in ms from the start of the recording (24 bytes). */
typedef struct MurmelaPauseSegment
{
    int64_t start_ms;
    int64_t end_ms;
    const char *text;
} MurmelaPauseSegment;

/* Polishes `raw` (UTF-8, required). Every other argument may be NULL; NULL or invalid entries are
   skipped. Returns a new string to release with murmela_string_free, or NULL when `raw` is NULL
   or not valid UTF-8. Nothing passed in is kept beyond the call. Safe from any thread. */
MURMELA_CORE_API char *murmela_polish(const char *raw, const char *before_text, const char *const *dictionary,
    size_t dictionary_count, const MurmelaSnippet *snippets, size_t snippet_count, const MurmelaPauseSegment *segments,
    size_t segment_count);

/* Releases a string returned by murmela_polish; NULL does nothing. */
MURMELA_CORE_API void murmela_string_free(char *text);

#ifdef __cplusplus
}
#endif

#endif
