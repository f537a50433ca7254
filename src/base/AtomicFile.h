#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// The one way the application replaces a file: the new bytes go to a temporary file beside it,
// each write is checked, the file is synced, renamed over the old name and the folder synced.
// Any failure (a full disk among them) removes the temporary file and leaves the old one whole.
// Unlike QSaveFile, nothing is buffered: a write that fails is seen at that write.
namespace murmela {

class AtomicFile final
{
public:
    // `mode` is the new file's mode; none keeps the mode of the file replaced (or 0666 less the
    // umask for a new one). A link is written through to the file it names.
    explicit AtomicFile(const QString &path, std::optional<int> mode = 0600);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    /// Creates the temporary file; false (with the reason in errorString()) when it cannot.
    bool open();
    /// Appends all of `bytes`; false on the first write that fails, after which nothing commits.
    bool write(const QByteArray &bytes);
    bool write(const char *data, qint64 size);
    /// Syncs and renames the temporary file over the path; false leaves the old file as it was.
    bool commit();
    /// Removes the temporary file; the old file stays.
    void cancel();

    QString errorString() const { return m_error; }
    /// The errno of the failure errorString() tells; 0 before any.
    int errorNumber() const { return m_errno; }
    QString fileName() const { return m_path; }
    /// The temporary file between open() and commit(); empty outside them.
    QString temporaryName() const;

    /// Writes `bytes` as the whole of `path` through a temporary file; false when it failed.
    /// `errorNumber`, when given, takes the failure's errno.
    static bool replace(const QString &path, const QByteArray &bytes, std::optional<int> mode = 0600,
        QString *error = nullptr, int *errorNumber = nullptr);

private:
    bool fail(int error);

    QString m_path;
    QString m_target; // the file written: `m_path`, or the file a link at it names
    QByteArray m_temporary;
    std::optional<int> m_mode;
    int m_fd = -1;
    bool m_failed = false;
    QString m_error;
    int m_errno = 0;
};

} // namespace murmela
