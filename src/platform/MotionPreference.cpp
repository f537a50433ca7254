/*
 * Keeps one process-wide pointer to the installed motion preference without owning it; the guarded
 * pointer turns null when that object is destroyed, so shared() returns none again.
 */
#include "platform/MotionPreference.h"

#include <QPointer>

namespace murmela {

namespace {

QPointer<MotionPreference> &installed()
{
    static QPointer<MotionPreference> preference;
    return preference;
}

} // namespace

MotionPreference::~MotionPreference() = default;

MotionPreference *MotionPreference::shared()
{
    return installed().data();
}

void MotionPreference::setShared(MotionPreference *preference)
{
    installed() = preference;
}

} // namespace murmela

#include "moc_MotionPreference.cpp"
