#pragma once

#include <optional>

#include <QObject>
#include <QString>

namespace murmela {

// The voice library's view state that the voice draft controller keeps across visits; the voice
// library's view model implements it.
class VoiceLibraryDraftModel : public QObject
{
    Q_OBJECT

public:
    virtual QString searchText() const = 0;
    virtual void setSearchText(const QString &text) = 0;
    virtual bool filterPinned() const = 0;
    virtual void setFilterPinned(bool on) = 0;
    virtual bool filterWithAudio() const = 0;
    virtual void setFilterWithAudio(bool on) = 0;
    virtual bool filterToday() const = 0;
    virtual void setFilterToday(bool on) = 0;
    virtual std::optional<QString> selectedID() const = 0;
    virtual void setSelectedID(const std::optional<QString> &id) = 0;

protected:
    using QObject::QObject;
};

} // namespace murmela
