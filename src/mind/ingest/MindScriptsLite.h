#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "mind/records/SourceRecords.h"

// The last automatic recipe the service ran on a source of the open notebook, as its banner tells
// it, and the dismissals kept per source, recipe and run time in the user defaults.
namespace murmela::MindScriptsLite {

inline constexpr const char *kDismissPrefix = "mind-scripts-lite-dismiss:";

struct Hit
{
    QString sourceID;
    QString recipe;
    // The run's time as the service wrote it; empty when it gave none.
    QString at;
    QString key;

    bool operator==(const Hit &) const = default;
};

// The first source, in list order, whose meta holds a run record with a recipe.
std::optional<Hit> hit(const QList<MindClient::Source> &sources);
// The banner's line for a recipe.
QString label(const QString &recipe);
bool isDismissed(const QString &key);
void dismiss(const QString &key);

} // namespace murmela::MindScriptsLite
