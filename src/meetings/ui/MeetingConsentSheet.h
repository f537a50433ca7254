#pragma once

#include <QDialog>

#include "meetings/capture/MeetingCapture.h"

namespace murmela {

// Asks the user to confirm that a meeting may be recorded in `mode`: accepted or rejected.
class MeetingConsentSheet final : public QDialog
{
    Q_OBJECT

public:
    MeetingConsentSheet(MeetingCaptureMode mode, QWidget *parent);
};

} // namespace murmela
