/*
 * Holds two column widths in memory and mirrors them to the user defaults, each clamped to its own
 * range. The set methods go through assign, which takes a chosen width however small the change;
 * the record methods go through record, which drops small moves of a measured one. On both paths
 * changed is emitted only when the held width has changed.
 */
#include "mind/ui/workspace/MindPaneLayoutPreferences.h"

#include <algorithm>
#include <cmath>

#include "base/UserDefaults.h"

namespace murmela {

namespace {

double stored(UserDefaults &defaults, const char *key, double fallback, double low, double high)
{
    // A text is refused even if it reads as a number, so "300" gives the fallback, while a stored
    // number of 900 for the sources column gives 480.
    const QVariant value = defaults.value(QString::fromLatin1(key));
    bool ok = false;
    const double width = value.toDouble(&ok);
    if (!ok || !std::isfinite(width) || value.typeId() == QMetaType::QString)
        return fallback;
    return std::clamp(width, low, high);
}

} // namespace

MindPaneLayoutPreferences::MindPaneLayoutPreferences(UserDefaults *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults ? defaults : &UserDefaults::shared())
    , m_sources(stored(*m_defaults, kSourcesWidthKey, kSourcesDefault, kSourcesMin, kSourcesMax))
    , m_studio(stored(*m_defaults, kStudioWidthKey, kStudioDefault, kStudioMin, kStudioMax))
{
}

void MindPaneLayoutPreferences::setSourcesWidth(double width)
{
    assign(m_sources, width, kSourcesDefault, kSourcesMin, kSourcesMax, kSourcesWidthKey);
}

void MindPaneLayoutPreferences::setStudioWidth(double width)
{
    assign(m_studio, width, kStudioDefault, kStudioMin, kStudioMax, kStudioWidthKey);
}

void MindPaneLayoutPreferences::assign(
    double &storedWidth, double width, double fallback, double low, double high, const char *key)
{
    // A clamp of NaN is NaN again: it takes the default instead of being clamped for ever.
    const double clamped = std::isnan(width) ? fallback : std::clamp(width, low, high);
    // Written even when the held width stays the same: the constructor clamps a stored value out
    // of range without writing it back, and this replaces it.
    m_defaults->setValue(QString::fromLatin1(key), clamped);
    if (clamped == storedWidth)
        return;
    storedWidth = clamped;
    Q_EMIT changed();
}

void MindPaneLayoutPreferences::recordSourcesWidth(double width)
{
    if (record(m_sources, width, kSourcesMin, kSourcesMax, kSourcesWidthKey))
        Q_EMIT changed();
}

void MindPaneLayoutPreferences::recordStudioWidth(double width)
{
    if (record(m_studio, width, kStudioMin, kStudioMax, kStudioWidthKey))
        Q_EMIT changed();
}

bool MindPaneLayoutPreferences::record(double &storedWidth, double width, double low, double high, const char *key)
{
    // NaN would pass both the clamp and the distance test below and be stored.
    if (!std::isfinite(width))
        return false;
    const double clamped = std::clamp(width, low, high);
    // From 260, a width of 261.5 is dropped and 262 is kept. The held width stays put on a drop,
    // so slow steps add up until they count.
    if (std::abs(clamped - storedWidth) < 2)
        return false;
    storedWidth = clamped;
    m_defaults->setValue(QString::fromLatin1(key), clamped);
    return true;
}

} // namespace murmela

#include "moc_MindPaneLayoutPreferences.cpp"
