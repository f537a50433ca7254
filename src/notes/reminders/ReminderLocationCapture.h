#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>

#include "platform/LocationSource.h"

namespace murmela {

// The current position, once, for the reminder form: from a location source of its own, since
// the place monitor starts and stops the one it watches with. Main thread.
class ReminderLocationCapture final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderLocationCapture)

public:
    // The position, or none when the location service cannot serve.
    using Completion = std::function<void(std::optional<GeoPosition> position)>;

    explicit ReminderLocationCapture(std::unique_ptr<LocationSource> source, QObject *parent = nullptr);
    ~ReminderLocationCapture() override;

    // Asks for the next position and stops the source once it came. `completion` replaces that of
    // an unanswered request, which is then never called.
    void request(Completion completion);
    bool isRequesting() const { return bool(m_completion); }

private:
    void finish(std::optional<GeoPosition> position);

    std::unique_ptr<LocationSource> m_source;
    Completion m_completion;
};

} // namespace murmela
