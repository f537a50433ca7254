/*
 * Turns a running location source into single answers: request() starts it, and the first position
 * or failure reaches finish(), which stops it and calls the stored completion. A non-empty
 * completion is the mark of an open request.
 */
#include "notes/reminders/ReminderLocationCapture.h"

namespace murmela {

ReminderLocationCapture::ReminderLocationCapture(std::unique_ptr<LocationSource> source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    connect(m_source.get(), &LocationSource::positionChanged, this,
        [this](const GeoPosition &position) { finish(position); });
    connect(m_source.get(), &LocationSource::unavailable, this, [this] { finish(std::nullopt); });
}

ReminderLocationCapture::~ReminderLocationCapture() = default;

void ReminderLocationCapture::request(Completion completion)
{
    // Read before the assignment below, so a replacing request does not start the source twice.
    const bool running = bool(m_completion);
    m_completion = std::move(completion);
    if (!running)
        m_source->start();
}

void ReminderLocationCapture::finish(std::optional<GeoPosition> position)
{
    if (!m_completion)
        return;
    m_source->stop();
    // Taken first: the callback may ask again.
    Completion completion = std::exchange(m_completion, {});
    completion(position);
}

} // namespace murmela

#include "moc_ReminderLocationCapture.cpp"
