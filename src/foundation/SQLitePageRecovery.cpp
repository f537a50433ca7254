#include "foundation/SQLitePageRecovery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <QFile>
#include <QSet>

namespace murmela {

namespace {

using Value = SQLitePageRecovery::Value;
using Row = SQLitePageRecovery::Row;

constexpr uchar kTableInterior = 0x05;
constexpr uchar kTableLeaf = 0x0d;
constexpr uchar kIndexInterior = 0x02;
constexpr uchar kIndexLeaf = 0x0a;

quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

int be16(const uchar *p)
{
    return (int(p[0]) << 8) | int(p[1]);
}

// The file as pages; every read is bounded by the page it is on.
struct Pages
{
    const uchar *data = nullptr;
    qint64 count = 0;
    int size = 0;
    int usable = 0;

    const uchar *page(qint64 number) const
    {
        return number >= 1 && number <= count ? data + (number - 1) * size : nullptr;
    }
    static int headerAt(qint64 number) { return number == 1 ? 100 : 0; }
    uchar type(qint64 number) const
    {
        const uchar *p = page(number);
        return p ? p[headerAt(number)] : 0;
    }
};

// A varint of up to nine bytes before `end`; its length, or 0 when it runs past `end`.
int varint(const uchar *p, const uchar *end, qint64 &value)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end)
            return 0;
        if (i == 8) {
            value = qint64((v << 8) | p[i]);
            return 9;
        }
        v = (v << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) {
            value = qint64(v);
            return i + 1;
        }
    }
    return 0;
}

// The pages of the b-tree at `root` that read as b-tree pages; its table leaves into `leaves`, and
// the pages it leads to whose header is no b-tree page's into `damaged`.
void walk(const Pages &pages, qint64 root, QSet<qint64> &owned, QList<qint64> *leaves, QList<qint64> *damaged)
{
    QList<qint64> stack {root};
    while (!stack.isEmpty()) {
        const qint64 number = stack.takeLast();
        const uchar *page = pages.page(number);
        if (!page || owned.contains(number))
            continue;
        const int header = Pages::headerAt(number);
        const uchar type = page[header];
        if (type != kTableInterior && type != kTableLeaf && type != kIndexInterior && type != kIndexLeaf) {
            if (damaged) {
                owned.insert(number);
                damaged->append(number);
            }
            continue;
        }
        owned.insert(number);
        if (type == kTableLeaf) {
            if (leaves)
                leaves->append(number);
            continue;
        }
        if (type == kIndexLeaf)
            continue;
        const int cells = be16(page + header + 3);
        if (header + 12 + 2 * cells > pages.usable)
            continue;
        stack.append(be32(page + header + 8));
        for (int i = 0; i < cells; ++i) {
            const int offset = be16(page + header + 12 + 2 * i);
            if (offset + 4 <= pages.usable)
                stack.append(be32(page + offset));
        }
    }
}

// The pages on the free list.
void markFree(const Pages &pages, QSet<qint64> &owned)
{
    qint64 trunk = be32(pages.data + 32);
    for (qint64 seen = 0; trunk != 0 && seen < pages.count && !owned.contains(trunk); ++seen) {
        const uchar *page = pages.page(trunk);
        if (!page)
            return;
        owned.insert(trunk);
        const qint64 leaves = be32(page + 4);
        for (qint64 i = 0; i < leaves && 8 + 4 * (i + 1) <= pages.usable; ++i)
            owned.insert(be32(page + 8 + 4 * i));
        trunk = be32(page);
    }
}

qint64 signedOf(const uchar *p, int bytes)
{
    qint64 v = (p[0] & 0x80) ? -1 : 0;
    for (int i = 0; i < bytes; ++i)
        v = qint64((quint64(v) << 8) | p[i]);
    return v;
}

// The values of one record, or false when its bytes do not make one.
bool decodeRecord(const QByteArray &payload, QList<Value> &values)
{
    const auto *begin = reinterpret_cast<const uchar *>(payload.constData());
    const uchar *end = begin + payload.size();
    qint64 headerSize = 0;
    int length = varint(begin, end, headerSize);
    if (!length || headerSize < length || headerSize > payload.size())
        return false;
    const uchar *types = begin + length;
    const uchar *typesEnd = begin + headerSize;
    const uchar *body = typesEnd;
    while (types < typesEnd) {
        qint64 serial = 0;
        length = varint(types, typesEnd, serial);
        if (!length)
            return false;
        types += length;
        Value value;
        qint64 bytes = 0;
        static constexpr int kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
        if (serial >= 1 && serial <= 6) {
            bytes = kIntBytes[serial];
        } else if (serial == 7) {
            bytes = 8;
        } else if (serial == 10 || serial == 11 || serial < 0) {
            return false;
        } else if (serial >= 12) {
            bytes = (serial - 12) / 2;
        }
        if (bytes > end - body)
            return false;
        if (serial >= 1 && serial <= 6) {
            value.type = Value::Type::integer;
            value.integer = signedOf(body, int(bytes));
        } else if (serial == 7) {
            const quint64 bits = (quint64(be32(body)) << 32) | be32(body + 4);
            double real = 0;
            std::memcpy(&real, &bits, sizeof bits);
            // SQLite reads a stored NaN as null; so does the repair, or it would restore a value no
            // reader of the file ever saw. The value stays null.
            if (!std::isnan(real)) {
                value.type = Value::Type::real;
                value.real = real;
            }
        } else if (serial == 8 || serial == 9) {
            value.type = Value::Type::integer;
            value.integer = serial == 9 ? 1 : 0;
        } else if (serial >= 12) {
            value.type = serial % 2 ? Value::Type::text : Value::Type::blob;
            value.bytes = QByteArray(reinterpret_cast<const char *>(body), bytes);
        }
        body += bytes;
        values.append(value);
    }
    // A record's values end where its payload does.
    return body == end;
}

// The row in one cell of a table leaf, its overflow pages followed; false when it does not read.
bool readCell(const Pages &pages, const uchar *page, int offset, Row &row)
{
    const uchar *end = page + pages.usable;
    const uchar *cell = page + offset;
    if (offset < 8 || cell >= end)
        return false;
    qint64 size = 0;
    int length = varint(cell, end, size);
    if (!length)
        return false;
    cell += length;
    length = varint(cell, end, row.rowid);
    if (!length)
        return false;
    cell += length;
    const qint64 usable = pages.usable;
    if (size < 0 || size > qint64(pages.count) * usable)
        return false;
    // How much of the payload stays on the leaf, as the format lays it out.
    const qint64 maxLocal = usable - 35;
    const qint64 minLocal = ((usable - 12) * 32 / 255) - 23;
    qint64 local = size;
    if (size > maxLocal) {
        const qint64 spilled = minLocal + ((size - minLocal) % (usable - 4));
        local = spilled <= maxLocal ? spilled : minLocal;
    }
    if (local > end - cell || (local < size && local + 4 > end - cell))
        return false;
    QByteArray payload(reinterpret_cast<const char *>(cell), local);
    if (local < size) {
        qint64 next = be32(cell + local);
        for (qint64 hops = 0; payload.size() < size; ++hops) {
            const uchar *overflow = pages.page(next);
            if (!overflow || hops >= pages.count)
                return false;
            const qint64 take = std::min(size - payload.size(), usable - 4);
            payload.append(reinterpret_cast<const char *>(overflow + 4), take);
            next = be32(overflow);
        }
    }
    row.values.clear();
    return decodeRecord(payload, row.values);
}

// The rows of one table leaf; the cells that do not read are counted in `damage` (a page whose
// cells cannot even be counted as one unreadable page).
QList<Row> readLeaf(const Pages &pages, qint64 number, SQLitePageRecovery::Damage &damage)
{
    QList<Row> rows;
    const uchar *page = pages.page(number);
    const int header = Pages::headerAt(number);
    const int cells = be16(page + header + 3);
    if (header + 8 + 2 * cells > pages.usable) {
        ++damage.unreadablePages;
        return rows;
    }
    for (int i = 0; i < cells; ++i) {
        Row row;
        if (readCell(pages, page, be16(page + header + 8 + 2 * i), row))
            rows.append(row);
        else
            ++damage.unreadableRows;
    }
    return rows;
}

// A page of a table whose header is damaged, read as a leaf from its cell pointers where they lie
// inside the page (they follow the leaf's 8-byte header): the pointers end at a zero one or where
// they would reach the cells read so far. A pointer that does not lead to a row of at most
// `columns` values counts as unreadable where a later one does (the damage may have reached the
// first pointers); those after the last row are taken for the page's free space.
QList<Row> readDamagedLeaf(const Pages &pages, qint64 number, int columns, SQLitePageRecovery::Damage &damage)
{
    QList<Row> rows;
    const uchar *page = pages.page(number);
    int lowest = pages.usable;
    int missed = 0;
    for (int at = Pages::headerAt(number) + 8; at + 2 <= lowest; at += 2) {
        const int offset = be16(page + at);
        if (offset == 0)
            break;
        Row row;
        if (offset >= at + 2 && offset < pages.usable && readCell(pages, page, offset, row) && !row.values.isEmpty()
            && row.values.size() <= columns) {
            rows.append(row);
            lowest = std::min(lowest, offset);
            damage.unreadableRows += std::exchange(missed, 0);
        } else {
            ++missed;
        }
    }
    if (rows.isEmpty())
        ++damage.unreadablePages;
    return rows;
}

int lost(const SQLitePageRecovery::Damage &damage)
{
    return damage.unreadableRows + damage.unreadablePages;
}

} // namespace

SQLitePageRecovery::Result SQLitePageRecovery::read(
    const QString &path, const QList<Table> &wanted, const QList<qint64> &others)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 512)
        return {};
    const uchar *data = file.map(0, file.size());
    if (!data)
        return {};
    return read(QByteArrayView(data, file.size()), wanted, others);
}

SQLitePageRecovery::Result SQLitePageRecovery::read(
    QByteArrayView image, const QList<Table> &wanted, const QList<qint64> &others)
{
    Result result;
    if (image.size() < 512)
        return result;
    const auto *data = reinterpret_cast<const uchar *>(image.data());
    Pages pages;
    pages.data = data;
    const int sizeField = be16(data + 16);
    pages.size = sizeField == 1 ? 65536 : sizeField;
    // Text other than UTF-8 would need converting; such a file is left to the backup.
    if (pages.size < 512 || (pages.size & (pages.size - 1)) || be32(data + 56) > 1)
        return result;
    pages.usable = pages.size - data[20];
    // The file's own length, not its header's count, which a cut file no longer matches.
    pages.count = image.size() / pages.size;

    QSet<qint64> owned;
    markFree(pages, owned);
    for (const qint64 root : others)
        walk(pages, root, owned, nullptr, nullptr);
    // The tables whose root is a damaged page of which nothing read.
    QSet<QString> rootLost;
    for (const Table &table : wanted) {
        QList<qint64> leaves;
        QList<qint64> damaged;
        walk(pages, table.rootPage, owned, &leaves, &damaged);
        QList<Row> &rows = result.rows[table.name];
        SQLitePageRecovery::Damage damage;
        for (const qint64 leaf : std::as_const(leaves)) {
            SQLitePageRecovery::Damage page;
            const QList<Row> read = readLeaf(pages, leaf, page);
            // A sound leaf's rows are no rows read back from damage.
            if (lost(page) > 0)
                damage.rowsReadBack += int(read.size());
            damage.unreadableRows += page.unreadableRows;
            damage.unreadablePages += page.unreadablePages;
            rows += read;
        }
        for (const qint64 page : std::as_const(damaged)) {
            const QList<Row> read = readDamagedLeaf(pages, page, table.columns, damage);
            damage.rowsReadBack += int(read.size());
            if (page == table.rootPage && read.isEmpty())
                rootLost.insert(table.name);
            rows += read;
        }
        result.unreadable += lost(damage);
        if (lost(damage) > 0 || damage.rowsReadBack > 0)
            result.damage.insert(table.name, damage);
    }
    // A leaf no b-tree leads to belonged to a table whose upper pages are gone.
    for (qint64 number = 1; number <= pages.count; ++number) {
        if (owned.contains(number) || pages.type(number) != kTableLeaf)
            continue;
        SQLitePageRecovery::Damage page;
        const QList<Row> rows = readLeaf(pages, number, page);
        const int unreadable = lost(page);
        qsizetype fields = 0;
        for (const Row &row : rows)
            fields = std::max(fields, row.values.size());
        const Table *owner = nullptr;
        int matches = 0;
        for (const Table &table : wanted) {
            if (table.columns == fields) {
                owner = &table;
                ++matches;
            }
        }
        if (matches == 1 && !rows.isEmpty()) {
            result.rows[owner->name] += rows;
            result.unreadable += unreadable;
            // Its rows came back only through the page reader: the page above it was damaged.
            SQLitePageRecovery::Damage &damage = result.damage[owner->name];
            damage.rowsReadBack += int(rows.size());
            damage.unreadableRows += page.unreadableRows;
            damage.unreadablePages += page.unreadablePages;
        } else {
            result.unreadable += unreadable + int(rows.size());
        }
    }
    // A root with leaves beyond it was an interior page: it held no rows, and losing it lost none.
    for (const QString &name : std::as_const(rootLost)) {
        SQLitePageRecovery::Damage &damage = result.damage[name];
        if (damage.rowsReadBack > 0 && damage.unreadablePages > 0) {
            --damage.unreadablePages;
            --result.unreadable;
        }
    }
    return result;
}

} // namespace murmela
