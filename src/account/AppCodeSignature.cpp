#include "account/AppCodeSignature.h"

#include <cstddef>
#include <cstring>

#include <elf.h>
#include <link.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

namespace murmela {

namespace {

// The GNU build-id note of the main program as the loader mapped it: no file is read.
int findBuildId(dl_phdr_info *info, size_t, void *data)
{
    auto *id = static_cast<QByteArray *>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        // Four-byte padding: a segment aligned to eight may hold notes of both alignments, and
        // the eight-byte ones have sizes that are multiples of eight.
        const auto padded = [](std::size_t size) { return (size + 3) & ~std::size_t(3); };
        const char *at = reinterpret_cast<const char *>(info->dlpi_addr + segment.p_vaddr);
        const char *end = at + segment.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const char *name = at + sizeof note;
            const char *desc = name + padded(note.n_namesz);
            const char *next = desc + padded(note.n_descsz);
            if (next > end)
                break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0
                && note.n_descsz > 0) {
                *id = QByteArray(desc, qsizetype(note.n_descsz));
                return 1;
            }
            at = next;
        }
    }
    // The first object is the main program; the libraries after it are not asked.
    return 1;
}

std::optional<QString> executableBuildId()
{
    QByteArray id;
    dl_iterate_phdr(&findBuildId, &id);
    if (id.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(id.toHex());
}

} // namespace

bool AppCodeSignature::isAdHoc()
{
    return false;
}

std::optional<QString> AppCodeSignature::executableCDHash()
{
    // Function-local statics initialise once, even with concurrent first readers.
    static const std::optional<QString> hash = [] {
        // The linker's build id names the build without reading the executable (hundreds of
        // megabytes with debug information); only a build without one is hashed.
        if (std::optional<QString> id = executableBuildId())
            return id;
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
