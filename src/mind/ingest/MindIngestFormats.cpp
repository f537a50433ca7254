/*
 * Answers which file extensions a folder import takes, how each is labelled and graded, and which
 * filters a file dialog shows. The extensions and labels come from one constant table, turned on
 * first use into a hash that both the supported set and the single lookup read. The dialog filters
 * are separate: they are made from two lists of MIME names and extensions through Qt's MIME
 * database, so a change to the table does not alter them. Each result is a function-local static,
 * built by the first caller and then handed out by reference.
 */
#include "mind/ingest/MindIngestFormats.h"

#include <QHash>
#include <QMimeDatabase>

namespace murmela {

namespace {

// One kind of file with all its spellings. The rows are aggregates at namespace scope, so the
// arrays behind their initializer lists live as long as the table itself.
struct FormatRow
{
    // Has to be lower case and without a dot, because formatEntry() lower-cases its argument and
    // then looks for an exact match; a row spelled "PDF" would never be found.
    std::initializer_list<const char *> extensions;
    const char *label;
    const char *tier;
};

// The one table both the set and the lookup are made from, so they cannot disagree.
const FormatRow kFormats[] = {
    {{"3gp"}, "3GP", "T2"},
    {{"ai"}, "Illustrator", "T3"},
    {{"aif", "aiff"}, "AIFF", "T1"},
    {{"amr"}, "AMR", "T2"},
    {{"ass"}, "ASS", "T1"},
    {{"avi"}, "AVI", "T2"},
    {{"azw3"}, "Kindle AZW3", "T2"},
    {{"bash"}, "Bash", "T1"},
    {{"bmp"}, "BMP", "T0"},
    {{"c"}, "C", "T1"},
    {{"caf"}, "CAF", "T2"},
    {{"cc", "cpp", "cxx"}, "C++", "T1"},
    {{"cfg", "conf"}, "Config", "T1"},
    {{"cmake"}, "CMake", "T1"},
    {{"cs"}, "C#", "T1"},
    {{"csv"}, "CSV", "T0"},
    {{"dart"}, "Dart", "T1"},
    {{"djvu"}, "DjVu (INFO/TEXT soft)", "T3"},
    {{"doc"}, "Word legacy (convert)", "T2"},
    {{"dockerfile"}, "Dockerfile", "T1"},
    {{"docx"}, "Word", "T0"},
    {{"dxf"}, "DXF", "T2"},
    {{"eml"}, "Email", "T0"},
    {{"epub"}, "EPUB", "T0"},
    {{"fb2"}, "FictionBook", "T1"},
    {{"feather"}, "Feather", "T2"},
    {{"flac"}, "FLAC", "T1"},
    {{"gif"}, "GIF", "T0"},
    {{"go"}, "Go", "T1"},
    {{"gradle"}, "Gradle", "T1"},
    {{"groovy"}, "Groovy", "T1"},
    {{"h"}, "C header", "T1"},
    {{"heic"}, "HEIC", "T0"},
    {{"heif"}, "HEIF", "T0"},
    {{"hh", "hpp"}, "C++ header", "T1"},
    {{"htm", "html"}, "HTML", "T0"},
    {{"ics"}, "iCalendar", "T1"},
    {{"ini"}, "INI", "T1"},
    {{"ipynb"}, "Jupyter", "T1"},
    {{"java"}, "Java", "T1"},
    {{"jpeg", "jpg"}, "JPEG", "T0"},
    {{"js"}, "JavaScript", "T1"},
    {{"json"}, "JSON", "T0"},
    {{"jsonl"}, "JSON Lines", "T1"},
    {{"jsx"}, "JSX", "T1"},
    {{"kt"}, "Kotlin", "T1"},
    {{"kts"}, "Kotlin script", "T1"},
    {{"lua"}, "Lua", "T1"},
    {{"m"}, "Objective-C", "T1"},
    {{"m4a"}, "M4A", "T0"},
    {{"m4v"}, "M4V", "T1"},
    {{"markdown", "md"}, "Markdown", "T0"},
    {{"mbox"}, "Mbox", "T2"},
    {{"mht", "mhtml"}, "MHTML", "T1"},
    {{"mk"}, "Makefile", "T1"},
    {{"mkv"}, "Matroska", "T1"},
    {{"mm"}, "Objective-C++", "T1"},
    {{"mobi"}, "Mobipocket", "T2"},
    {{"mov"}, "QuickTime", "T1"},
    {{"mp3"}, "MP3", "T0"},
    {{"mp4"}, "MP4", "T1"},
    {{"mpeg", "mpg"}, "MPEG", "T2"},
    {{"msg"}, "Outlook MSG (OLE v2 + harvest fallback)", "T2"},
    {{"ndjson"}, "NDJSON", "T1"},
    {{"obj"}, "OBJ", "T3"},
    {{"odp"}, "OpenDocument Presentation", "T1"},
    {{"ods"}, "OpenDocument Spreadsheet", "T1"},
    {{"odt"}, "OpenDocument Text", "T1"},
    {{"ogg"}, "Ogg", "T0"},
    {{"opus"}, "Opus", "T1"},
    {{"parquet"}, "Parquet", "T2"},
    {{"pdf"}, "PDF", "T0"},
    {{"php"}, "PHP", "T1"},
    {{"pl"}, "Perl", "T1"},
    {{"png"}, "PNG", "T0"},
    {{"ppt"}, "PowerPoint legacy (convert)", "T2"},
    {{"pptx"}, "PowerPoint", "T1"},
    {{"ps1"}, "PowerShell", "T1"},
    {{"psd"}, "Photoshop", "T3"},
    {{"py"}, "Python", "T1"},
    {{"r"}, "R", "T1"},
    {{"rb"}, "Ruby", "T1"},
    {{"rs"}, "Rust", "T1"},
    {{"rtf"}, "RTF", "T0"},
    {{"scala"}, "Scala", "T1"},
    {{"sh"}, "Shell", "T1"},
    {{"sketch"}, "Sketch", "T3"},
    {{"solid"}, "Solid", "T1"},
    {{"sql"}, "SQL", "T1"},
    {{"srt"}, "SubRip", "T1"},
    {{"ssa"}, "SSA", "T1"},
    {{"stl"}, "STL", "T3"},
    {{"svelte"}, "Svelte", "T1"},
    {{"svg"}, "SVG", "T2"},
    {{"swift"}, "Swift", "T1"},
    {{"tif", "tiff"}, "TIFF", "T1"},
    {{"toml"}, "TOML", "T1"},
    {{"ts"}, "TypeScript", "T1"},
    {{"tsv"}, "TSV", "T0"},
    {{"tsx"}, "TSX", "T1"},
    {{"txt"}, "Plain text", "T0"},
    {{"vcf"}, "vCard", "T1"},
    {{"vtt"}, "WebVTT", "T1"},
    {{"vue"}, "Vue", "T1"},
    {{"wav"}, "WAV", "T0"},
    {{"webm"}, "WebM", "T1"},
    {{"webp"}, "WebP", "T0"},
    {{"wma"}, "WMA", "T2"},
    {{"xls"}, "Excel legacy (convert)", "T2"},
    {{"xlsx"}, "Excel", "T1"},
    {{"xml"}, "XML", "T0"},
    {{"yaml", "yml"}, "YAML", "T1"},
    {{"zsh"}, "Zsh", "T1"},
};

// Flattens the rows into one entry per extension. C++ runs the initializer of a local static once
// even when several threads arrive together, and the hash is only read afterwards.
const QHash<QString, MindIngestExtensions::FormatEntry> &formatTable()
{
    static const QHash<QString, MindIngestExtensions::FormatEntry> table = [] {
        QHash<QString, MindIngestExtensions::FormatEntry> built;
        for (const FormatRow &row : kFormats) {
            // The row with "jpeg" and "jpg" gives two keys, both with "JPEG" and "T0". An
            // extension listed in two rows would keep the later one, since insert() replaces the
            // value of an existing key.
            for (const char *extension : row.extensions)
                built.insert(
                    QString::fromLatin1(extension), {QString::fromUtf8(row.label), QString::fromLatin1(row.tier)});
        }
        return built;
    }();
    return table;
}

// The kinds the choosers offer, as the shared MIME database names them, in the order shown;
// Markdown by name, since a plain-text filter lists only its own patterns.
const char *const kChooserTypes[]
    = {"application/pdf", "text/plain", "text/markdown", "text/csv", "application/epub+zip", "text/html",
        "application/json", "application/xml", "audio/mpeg", "audio/x-wav", "audio/mp4", "video/mp4", "video/quicktime",
        "video/x-matroska", "video/webm", "image/jpeg", "image/png", "image/gif", "image/webp", "image/heif",
        "image/tiff", "text/x-csrc", "text/x-c++src", "text/x-python", "application/zip"};
// Kinds named by a file's extension, for those the database knows under another name.
const char *const kChooserExtensions[]
    = {"pptx", "xlsx", "docx", "odt", "ipynb", "srt", "ics", "vcf", "fb2", "doc", "ppt", "xls", "tar", "tgz"};

} // namespace

// Holds every spelling on its own, so "cc", "cpp" and "cxx" are three members. Calling
// formatTable() inside the initializer makes sure that the hash exists first, whichever function
// is used first.
const QSet<QString> &MindIngestExtensions::folderSupported()
{
    static const QSet<QString> set = [] {
        const auto &table = formatTable();
        return QSet<QString>(table.keyBegin(), table.keyEnd());
    }();
    return set;
}

// Gives an answer for any text, so having an entry does not mean that the extension is supported;
// folderSupported() decides that. "Md" is looked up as "md" and gives "Markdown" with "T0", while
// "tar", which has no row, falls through to "TAR" with "T2".
MindIngestExtensions::FormatEntry MindIngestExtensions::formatEntry(const QString &extension)
{
    const QString key = extension.toLower();
    if (const auto found = formatTable().constFind(key); found != formatTable().constEnd())
        return *found;
    // Without this case an empty extension would get an empty label from the fallback below.
    if (key.isEmpty())
        return {QStringLiteral("File"), QStringLiteral("T2")};
    return {key.toUpper(), QStringLiteral("T2")};
}

const QStringList &MindFileImportPolicy::nameFilters()
{
    static const QStringList filters = [] {
        const QMimeDatabase database;
        QStringList built;
        auto add = [&built](const QMimeType &type) {
            // A name the database does not know gives an invalid type, and an unmatched extension
            // gives the default type. Both are dropped here, as is a type without patterns, so a
            // kind missing from the database just has no filter.
            if (!type.isValid() || type.isDefault() || type.globPatterns().isEmpty())
                return;
            const QString filter = type.filterString();
            // Two names can lead to the same type, for instance through an alias; the filter then
            // keeps its first place in the order.
            if (!built.contains(filter))
                built.append(filter);
        };
        for (const char *name : kChooserTypes)
            add(database.mimeTypeForName(QString::fromLatin1(name)));
        // The file name is made up, "x.pptx" for example. MatchExtension decides by the name
        // alone, so no such file has to exist.
        for (const char *extension : kChooserExtensions)
            add(database.mimeTypeForFile(
                QStringLiteral("x.") + QString::fromLatin1(extension), QMimeDatabase::MatchExtension));
        // Added directly and last, so the list is never empty, even when the database yields no
        // type at all.
        built.append(QStringLiteral("All files (*)"));
        return built;
    }();
    return filters;
}

} // namespace murmela
