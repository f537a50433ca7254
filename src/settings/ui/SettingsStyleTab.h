#pragma once

#include "foundation/config/WritingStylePreferences.h"
#include "settings/ui/SettingsContext.h"
#include "settings/ui/SettingsPage.h"

namespace murmela {

// The Style tab: polish mode, clean-up and its strength, whisper mode, the writing tones and the
// custom transforms. It changes nothing itself: every pick goes out through the context's
// callbacks.
class SettingsStyleTab final : public SettingsPage
{
    Q_OBJECT

public:
    explicit SettingsStyleTab(const SettingsContext &context, QWidget *parent = nullptr);

private:
    // The tab's working copy of the tones: loaded when it is built, sent whole at every pick.
    WritingStylePreferences m_writingStyles;
};

} // namespace murmela
