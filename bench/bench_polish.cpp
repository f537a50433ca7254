/*
 * Drives murmela_polish with fixed English and Russian texts and reports what a call costs. The
 * transcript and longDictation benchmarks build an Inputs object, which owns the strings and the
 * pointer arrays made from them, and pass it to runPolish. That times each call by itself, then
 * has scanMicros time PCRE2 on the same text, so the cost can be given as a ratio. The two smaller
 * benchmarks, polishDictation and polishRussianDictation, rely on the library's own timing alone.
 */
#include <benchmark/benchmark.h>

// Has to come before pcre2.h, which uses it to map the generic names such as pcre2_compile to
// their 8-bit variants. The texts here are UTF-8 in char strings.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "polish/murmela_core.h"

// Warm cost of one murmela_polish call, as the median and 99th percentile of single calls, and as
// a multiple of one JIT scan of the same text with one simple fixed pattern of the library
// ("scans"), so that figures from different machines compare.
namespace {

using Clock = std::chrono::steady_clock;

// Holds a filler word, a spoken correction ("five actually at six") and a lower-case form of the
// dictionary term "Kubernetes".
const char *const kEnglishShort = "um I think we should meet at five actually at six to review kubernetes rollout";

const char *const kEnglishLong
    = "here is the plan for next week comma first we finish the postgresql migration and check the grafana dashboards "
      "period second we review the pull requests from anna and bob and merge the ones that pass the tests period I "
      "think we should ship the release on thursday actually on friday so that the qa team has time to run the full "
      "regression suite new line please send the notes to john and keep the wiki page up to date";

const char *const kRussianShort = "ну я думаю что мы встретимся в пять, нет в шесть и обсудим релиз кубернетес";

const char *const kRussianLong
    = "итак вот план на следующую неделю запятая первое мы заканчиваем миграцию постгрес и проверяем графики в графане "
      "точка второе мы смотрим запросы на слияние от анны и бориса и вливаем те которые проходят тесты точка я думаю "
      "что релиз надо выпустить в четверг, нет в пятницу чтобы у команды тестирования было время прогнать весь набор "
      "регрессионных тестов новая строка пожалуйста пришлите заметки ивану и держите страницу вики в актуальном "
      "состоянии со всеми решениями которые мы принимаем и открытыми вопросами";

const char *const kDictationSentences[] = {
    "we looked at the numbers from the last quarter and they are better than we expected",
    "the team in berlin finished the new onboarding flow and the first users seem to like it",
    "next we need to decide how much of the budget goes to the mobile app and how much to the web",
    "anna will talk to the designers about the icons and the colours for the dark theme",
    "the support queue is shorter now because the new help pages answer most of the common questions",
    "we should also look at the crash reports from the beta because a few of them happen on startup",
    "john asked whether we can move the planning meeting to tuesday morning so that everyone can join",
    "the database upgrade went well and the backups were checked twice before we switched over",
};

// The first 24 terms are real words, the rest are numbered fillers from "Projekt24" on. A list of
// 1000 thus holds the same real terms as a list of 100, and the extra ones occur in none of the
// texts.
std::vector<std::string> dictionaryTerms(size_t count)
{
    static const char *const real[] = {"Kubernetes", "PostgreSQL", "Grafana", "GitHub", "QA", "Murmela", "macOS", "iOS",
        "Anna", "Bob", "John", "Thursday", "Friday", "Кубернетес", "Постгрес", "Графана", "Анна", "Борис", "Иван",
        "New York", "LaTeX", "OAuth", "WebSocket", "JSON"};
    std::vector<std::string> terms;
    for (size_t i = 0; i < count; ++i) {
        if (i < std::size(real))
            terms.emplace_back(real[i]);
        else
            terms.push_back("Projekt" + std::to_string(i));
    }
    return terms;
}

// The two fixed pairs are present whatever the count, so 20 gives those two plus "shortcut 2" to
// "shortcut 19". None of these triggers appears word for word in the transcripts.
std::vector<std::pair<std::string, std::string>> snippetPairs(size_t count)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.emplace_back("my address", "12 Main Street, Springfield");
    pairs.emplace_back("my signature", "Best regards,\nAnna Smith");
    for (size_t i = pairs.size(); i < count; ++i)
        pairs.emplace_back("shortcut " + std::to_string(i), "Expansion number " + std::to_string(i));
    return pairs;
}

// The segments are built from pointers into segmentTexts, so those strings must stay alive and
// unchanged while segments is in use. Moving a Dictation hands over the vector's buffer and keeps
// the pointers good; a copy would still point into the source.
struct Dictation
{
    std::string text;
    std::vector<std::string> segmentTexts;
    std::vector<MurmelaPauseSegment> segments;
};

// A long dictation of plain speech, cut into timed segments with pauses of varied length.
Dictation dictation(size_t segmentCount)
{
    Dictation d;
    size_t word = 0;
    std::vector<std::string> words;
    for (const char *s : kDictationSentences) {
        std::string current;
        // The loop has no end condition because the terminating zero must still be handled: it
        // closes the last word of the sentence before the break.
        for (const char *c = s;; ++c) {
            if (*c == ' ' || *c == '\0') {
                words.push_back(current);
                current.clear();
                if (*c == '\0')
                    break;
            } else {
                current += *c;
            }
        }
    }
    int64_t time = 0;
    for (size_t i = 0; i < segmentCount; ++i) {
        std::string piece;
        for (size_t k = 0; k < 8; ++k) {
            if (!piece.empty())
                piece += ' ';
            // Segment 0 takes words 0 to 7, segment 1 words 8 to 15, and so on without regard to
            // sentence ends. The modulo starts again at the first sentence once the words run out.
            piece += words[(word + k) % words.size()];
        }
        word += 8;
        d.segmentTexts.push_back(piece);
        if (!d.text.empty())
            d.text += ' ';
        d.text += piece;
    }
    // A second loop is needed because segmentTexts must have its final size before c_str() is
    // taken. Growing the vector can relocate its strings, and short ones keep their characters
    // inside the string object.
    for (size_t i = 0; i < segmentCount; ++i) {
        const int64_t start = time;
        const int64_t end = start + 2400;
        d.segments.push_back({start, end, d.segmentTexts[i].c_str()});
        // The gaps run 0, 337, 674, 1011, then 1348 % 1100 = 248 ms. Segment 1 therefore starts at
        // 2400 and segment 2 at 4800 + 337 = 5137.
        time = end + int64_t((i * 337) % 1100); // gaps from 0 to 1.1 s
    }
    return d;
}

// termPointers and snippets refer to strings owned by terms and snippetStrings of the same object,
// so those two must not change after construction. Pass it by reference, since a copy would keep
// pointers into the original.
struct Inputs
{
    std::string raw;
    std::vector<std::string> terms;
    std::vector<const char *> termPointers;
    std::vector<std::pair<std::string, std::string>> snippetStrings;
    std::vector<MurmelaSnippet> snippets;
    Dictation timed;

    Inputs(std::string text, size_t termCount, size_t snippetCount)
        : raw(std::move(text))
        , terms(dictionaryTerms(termCount))
        , snippetStrings(snippetPairs(snippetCount))
    {
        for (const std::string &term : terms)
            termPointers.push_back(term.c_str());
        // The binding must be a reference: with a copy of the pair, the pointers would dangle
        // after each step of the loop.
        for (const auto &[trigger, expansion] : snippetStrings)
            snippets.push_back({trigger.c_str(), expansion.c_str()});
    }

    // The caller owns the result and gives it back with murmela_string_free.
    char *call() const
    {
        // Text and segments must belong together: timed.text is the segment texts joined by single
        // spaces. Without segments, raw is sent with a segment count of zero.
        const std::string &text = timed.segments.empty() ? raw : timed.text;
        return murmela_polish(text.c_str(), nullptr, termPointers.data(), termPointers.size(), snippets.data(),
            snippets.size(), timed.segments.data(), timed.segments.size());
    }

    // Makes the same choice as call(), so the reference scans read the very text that was
    // polished.
    const std::string &text() const { return timed.segments.empty() ? raw : timed.text; }
};

// Takes the samples by value because it sorts them. It picks the nearest rank and doesn't
// interpolate: for 10 samples, 0.5 gives index int(4.5 + 0.5) = 5, and 0.99 gives int(8.91 + 0.5)
// = 9, the largest.
double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(fraction * double(samples.size() - 1) + 0.5));
    return samples[index];
}

// Median time in µs of one JIT scan of the whole text with a fixed pattern that finds nothing.
// Median time in µs of one JIT scan over the whole text with a fixed pattern, finding every
// match from left to right.
double scanMicros(const std::string &text, const char *source)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    // pcre2_jit_match runs the compiled machine code directly, so this step must come before the
    // first scan.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const auto scan = [&] {
        size_t from = 0;
        while (from < text.size() && pcre2_jit_match(code, subject, text.size(), from, 0, data, nullptr) > 0) {
            const PCRE2_SIZE *found = pcre2_get_ovector_pointer(data);
            // Continues at the end of the match: one at bytes 3 to 4 resumes at 4. An empty match
            // would leave the position unchanged and loop forever, hence the step of one; neither
            // pattern used here can match empty text.
            from = found[1] > found[0] ? found[1] : found[0] + 1;
        }
        benchmark::DoNotOptimize(from);
    };
    std::vector<double> samples;
    constexpr int kRounds = 1000;
    // One scan can be short compared with reading the clock. Averaging ten spreads that overhead,
    // so each sample is a mean of ten scans and the result is the median of 1000 such means.
    constexpr int kScansPerRound = 10;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < kScansPerRound; ++i)
            scan();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kScansPerRound);
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return percentile(samples, 0.5);
}

// The library may run this several times with different iteration counts. The samples are local,
// so the counters describe a single run.
void runPolish(benchmark::State &state, const Inputs &inputs)
{
    murmela_string_free(inputs.call()); // warm: fixed patterns compiled, caches filled
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        char *result = inputs.call();
        // The clock is read before the result is freed, so the counters leave out the release,
        // while the library's own time includes it.
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        benchmark::DoNotOptimize(result);
        murmela_string_free(result);
    }
    // The reference scan is the spacing rule's "[ \t]+", which stops at every space; the
    // spelling rule's "(?i)\balot\b", which finds nothing and skips ahead, is the cheapest scan.
    const double scan = scanMicros(inputs.text(), "[ \\t]+");
    const double literalScan = scanMicros(inputs.text(), "(?i)\\balot\\b");
    const double median = percentile(samples, 0.5);
    const double p99 = percentile(samples, 0.99);
    state.counters["bytes"] = double(inputs.text().size());
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["scan_us"] = scan;
    // A median of 200 µs with a scan of 4 µs gives 50 scans. Being a ratio, it depends less on
    // machine speed than the µs counters do.
    state.counters["median_scans"] = median / scan;
    state.counters["p99_scans"] = p99 / scan;
    state.counters["median_literal_scans"] = median / literalScan;
}

// One typical on-device dictation with a small dictionary and snippet list.
void polishDictation(benchmark::State &state)
{
    const char *raw = "um so I think that the meeting is on monday and I will send the addr to latex users";
    const char *dictionary[] = {"LaTeX", "GitHub", "Murmela", "New York"};
    const MurmelaSnippet snippets[] = {{"addr", "12 Main St"}, {"sig", "Best regards"}};
    for (auto _ : state) {
        // The counts 4 and 2 must match the arrays above. "addr" and "latex" in the text
        // correspond to a snippet trigger and a dictionary term.
        char *result = murmela_polish(raw, "Hi,", dictionary, 4, snippets, 2, nullptr, 0);
        benchmark::DoNotOptimize(result);
        murmela_string_free(result);
    }
}
BENCHMARK(polishDictation);

void polishRussianDictation(benchmark::State &state)
{
    const char *raw = "ну короче я думаю что он ушел потому что устал и конечно я приду";
    for (auto _ : state) {
        // Empty lists are passed as null pointers with a count of zero.
        char *result = murmela_polish(raw, nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
        benchmark::DoNotOptimize(result);
        murmela_string_free(result);
    }
}
BENCHMARK(polishRussianDictation);

// One transcript with a dictionary of `terms` terms and 20 snippets.
void transcript(benchmark::State &state, const char *text, size_t terms)
{
    // Built before the timed loop, so making the lists isn't measured.
    const Inputs inputs(text, terms, 20);
    runPolish(state, inputs);
}
// The unit applies to the library's time columns only; the counters ending in _us stay in µs.
BENCHMARK_CAPTURE(transcript, english15Words, kEnglishShort, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(transcript, english80Words, kEnglishLong, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(transcript, russian15Words, kRussianShort, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(transcript, russian80Words, kRussianLong, 100)->Unit(benchmark::kMicrosecond);
// Cost against dictionary size: the same 80 words with 1,000 terms.
BENCHMARK_CAPTURE(transcript, english80Words1000Terms, kEnglishLong, 1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(transcript, russian80Words1000Terms, kRussianLong, 1000)->Unit(benchmark::kMicrosecond);

// Cost against text length: long dictations of 100, 200 and 400 timed segments (400 is about
// 20 minutes and 18 KB).
void longDictation(benchmark::State &state)
{
    Inputs inputs("", 100, 20);
    // The raw text is empty, so call() depends on there being at least one segment to use the
    // timed text. Assigning the temporary moves it, which keeps the segment pointers valid.
    inputs.timed = dictation(size_t(state.range(0)));
    runPolish(state, inputs);
}
BENCHMARK(longDictation)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it must stand outside the unnamed namespace. The BENCHMARK lines above register
// their functions during static initialization, before main runs.
BENCHMARK_MAIN();
