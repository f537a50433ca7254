#include "account/AppCodeSignature.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

namespace murmela {

bool AppCodeSignature::isAdHoc()
{
    return false;
}

std::optional<QString> AppCodeSignature::executableCDHash()
{
    // Function-local statics initialise once, even with concurrent first readers.
    static const std::optional<QString> hash = [] {
        // /proc/self/exe names the running image even when it was started through a link.
        std::optional<QString> value = hashOfFile(QStringLiteral("/proc/self/exe"));
        if (!value && QCoreApplication::instance())
            value = hashOfFile(QCoreApplication::applicationFilePath());
        return value;
    }();
    return hash;
}

std::optional<QString> AppCodeSignature::hashOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace murmela
