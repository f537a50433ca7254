#pragma once

#include <QPointer>
#include <QtGlobal>

namespace murmela {

// A late answer's check for an editor section that the window fills with one note after another:
// the section is still there and still shows the note the work began for. The section counts its
// noteGeneration() up each time it takes another note. Main thread.
template <class Section> class NoteShownGuard
{
public:
    explicit NoteShownGuard(Section *section)
        : m_section(section)
        , m_generation(section->noteGeneration())
    {
    }

    explicit operator bool() const { return m_section && m_section->noteGeneration() == m_generation; }
    Section *operator->() const { return m_section.data(); }

private:
    QPointer<Section> m_section;
    quint64 m_generation;
};

} // namespace murmela
