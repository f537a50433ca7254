#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace murmela {

// The file kinds folder imports bring into a notebook, each with its shown label and grade.
namespace MindIngestExtensions {

struct FormatEntry
{
    QString label;
    QString tier; // "T0" to "T3"
    bool operator==(const FormatEntry &) const = default;
};

// The 125 lower-case extensions, without a dot. Built once, safe from any thread.
const QSet<QString> &folderSupported();
// The entry of `extension` lower-cased; an unknown one is its upper-cased text with "T2", the
// empty one "File" with "T2". Nothing is trimmed: ".md" is no key.
FormatEntry formatEntry(const QString &extension);

} // namespace MindIngestExtensions

// What the Mind file choosers offer: several files at once, of the kinds a notebook takes.
namespace MindFileImportPolicy {

// QFileDialog name filters, one per kind, from the shared MIME database's patterns, then
// "All files (*)" so that any regular file can be chosen. Built once, safe from any thread.
const QStringList &nameFilters();

} // namespace MindFileImportPolicy

} // namespace murmela
