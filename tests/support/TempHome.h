#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace murmela::test {

// Points HOME and the XDG folders at a fresh temporary folder for the lifetime of the object,
// then restores the previous values and removes the folder.
class TempHome final
{
public:
    TempHome();
    ~TempHome();

    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // `relative` below the temporary home.
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace murmela::test
