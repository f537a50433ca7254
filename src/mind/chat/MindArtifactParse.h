#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "mind/records/ArtifactBodyJSON.h"

// The records the artifact renderers draw, shared by the chat's rich answers and the studio.
namespace murmela::MindArtifactParse {

struct TableSpec
{
    std::optional<QString> title;
    QStringList columns;
    // A row's length need not match the number of columns.
    QList<QStringList> rows;

    bool operator==(const TableSpec &) const = default;
};

struct ChartPoint
{
    QString label;
    double value = 0;

    bool operator==(const ChartPoint &) const = default;
};

struct ChartSpec
{
    std::optional<QString> title;
    // "pie" and "line" draw those charts; any other kind draws bars.
    QString kind;
    QList<ChartPoint> points;
    std::optional<QString> caption;

    bool operator==(const ChartSpec &) const = default;
};

struct KpiItem
{
    QString label;
    // Already formatted.
    QString value;
    std::optional<QString> delta;
    // "up", "down" or "flat".
    std::optional<QString> trend;

    bool operator==(const KpiItem &) const = default;
};

struct KpiSpec
{
    std::optional<QString> title;
    QList<KpiItem> items;

    bool operator==(const KpiSpec &) const = default;
};

struct CompareItem
{
    QString name;
    std::optional<QString> subtitle;
    QStringList bullets;
    std::optional<QString> highlight;

    bool operator==(const CompareItem &) const = default;
};

struct CompareSpec
{
    std::optional<QString> title;
    QList<CompareItem> items;

    bool operator==(const CompareSpec &) const = default;
};

// One slide of a deck; its title is never empty.
struct Slide
{
    QString title;
    QStringList bullets;
    std::optional<QString> narration;
    std::optional<QString> layout;
    std::optional<QString> role;
    std::optional<QString> quote;

    bool operator==(const Slide &) const = default;
};

struct SlideDeck
{
    std::optional<QString> title;
    QList<Slide> slides;
};

// The first pipe table in `text`: a run of lines that begin with "|" (blanks and tabs stripped;
// any other line ends the run), of which those that also end with "|" count, the first naming
// the columns, separator lines skipped, data rows of exactly as many cells with one cell not
// empty. A run with fewer than two such lines or no data row is passed over; nothing when none
// is left.
std::optional<TableSpec> markdownTable(const QString &text);

// The body's own columns and rows when both are there and not empty, else the pipe table of
// `bodyText` (without a title).
std::optional<TableSpec> table(
    const std::optional<MindClient::ArtifactBodyJSON> &body, const std::optional<QString> &bodyText);
// The body's points that have a label (`label`, else `name`) and a value (`value`, else `y`);
// nothing when none has. The kind is lowered, "bar" when absent.
std::optional<ChartSpec> chart(const std::optional<MindClient::ArtifactBodyJSON> &body);
// The body's titled slides, bullets defaulting to none.
SlideDeck slides(const std::optional<MindClient::ArtifactBodyJSON> &body);

} // namespace murmela::MindArtifactParse
