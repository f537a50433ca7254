#pragma once

#include <QMetaType>
#include <QString>

namespace murmela {

// The save state of a section's draft.
class DirtyState final
{
public:
    enum class Kind {
        Clean, // nothing unsaved; also a section without an entry
        Dirty, // unsaved work or changed view state
        Saving, // a save is under way
        SaveFailed, // the last save failed; message() is shown to the user
        OfflinePending, // the save waits for a connection
    };

    DirtyState() = default;

    static DirtyState clean() { return DirtyState(Kind::Clean); }
    static DirtyState dirty() { return DirtyState(Kind::Dirty); }
    static DirtyState saving() { return DirtyState(Kind::Saving); }
    static DirtyState saveFailed(const QString &message) { return DirtyState(Kind::SaveFailed, message); }
    static DirtyState offlinePending() { return DirtyState(Kind::OfflinePending); }

    Kind kind() const { return m_kind; }
    // The failure text of SaveFailed; empty otherwise.
    QString message() const { return m_message; }

    bool isClean() const { return m_kind == Kind::Clean; }
    // What the navigation bar marks: dirty or saving.
    bool showsBadge() const { return m_kind == Kind::Dirty || m_kind == Kind::Saving; }

    // Compares the kind and, for SaveFailed, the message.
    friend bool operator==(const DirtyState &a, const DirtyState &b)
    {
        return a.m_kind == b.m_kind && (a.m_kind != Kind::SaveFailed || a.m_message == b.m_message);
    }

private:
    explicit DirtyState(Kind kind, QString message = {})
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }

    Kind m_kind = Kind::Clean;
    QString m_message;
};

// Why a section refuses to be left.
enum class NavigationBlockReason {
    RecordingInProgress, // a meeting recording is running
    SaveInProgress, // the draft is being saved; leaving is possible once the save has answered
};

// The answer of a draft controller asked to prepare for leaving its section.
class NavigationPrepareResult final
{
public:
    enum class Kind { Proceed, Blocked, Failed };

    static NavigationPrepareResult proceed() { return NavigationPrepareResult(Kind::Proceed); }
    static NavigationPrepareResult blocked(NavigationBlockReason reason)
    {
        NavigationPrepareResult result(Kind::Blocked);
        result.m_reason = reason;
        return result;
    }
    static NavigationPrepareResult failed(const QString &message)
    {
        NavigationPrepareResult result(Kind::Failed);
        result.m_message = message;
        return result;
    }

    Kind kind() const { return m_kind; }
    bool isProceed() const { return m_kind == Kind::Proceed; }
    // Meaningful for Blocked only.
    NavigationBlockReason reason() const { return m_reason; }
    // The failure text of Failed; empty otherwise.
    QString message() const { return m_message; }

    friend bool operator==(const NavigationPrepareResult &a, const NavigationPrepareResult &b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        if (a.m_kind == Kind::Blocked)
            return a.m_reason == b.m_reason;
        if (a.m_kind == Kind::Failed)
            return a.m_message == b.m_message;
        return true;
    }

private:
    explicit NavigationPrepareResult(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind = Kind::Proceed;
    NavigationBlockReason m_reason = NavigationBlockReason::RecordingInProgress;
    QString m_message;
};

} // namespace murmela

Q_DECLARE_METATYPE(murmela::DirtyState)
