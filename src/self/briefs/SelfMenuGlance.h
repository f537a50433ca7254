#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace murmela {

// A one-line glance of the assistant in the tray's menu: the latest brief's summary, or the
// weekly insight's, collapsed to one line of at most 72 user-perceived characters. In memory
// only: after a restart no glance shows until the first successful refresh. Main thread.
class SelfMenuGlance final
{
public:
    static constexpr qsizetype kMaxLength = 72;

    // The brief's glance and the weekly insight's, one of each for the process.
    static SelfMenuGlance &brief();
    static SelfMenuGlance &insight();

    // Every run of white space becomes one space, the ends are trimmed; longer than `maxLength`
    // user-perceived characters: the first `maxLength` - 1 and "…".
    static QString truncate(const QString &text, qsizetype maxLength);

    std::optional<QString> snippet() const { return m_snippet; }
    // Keeps the truncated summary (a blank one hides the glance); `onChanged` only when the kept
    // text changed.
    void adoptSummary(const QString &summary, const std::function<void()> &onChanged = {});
    // Signed out: hides the glance, `onChanged` only when one was shown.
    void clear(const std::function<void()> &onChanged = {});

private:
    void keep(std::optional<QString> snippet, const std::function<void()> &onChanged);

    std::optional<QString> m_snippet;
};

} // namespace murmela
