#pragma once

#include <QObject>

namespace murmela {

// The desktop's wish for less motion: animations that only decorate stay still while it holds.
class MotionPreference : public QObject
{
    Q_OBJECT

public:
    ~MotionPreference() override;

    virtual bool reduceMotion() const = 0;

    // Where views read it; none until the application installs one (then motion is allowed).
    static MotionPreference *shared();
    static void setShared(MotionPreference *preference);

Q_SIGNALS:
    // reduceMotion() already answers the new value.
    void reduceMotionChanged(bool reduce);

protected:
    using QObject::QObject;
};

// A preference that answers what it is told; the default when the desktop cannot be asked.
class FixedMotionPreference final : public MotionPreference
{
    Q_OBJECT

public:
    explicit FixedMotionPreference(bool reduce = false, QObject *parent = nullptr)
        : MotionPreference(parent)
        , m_reduce(reduce)
    {
    }

    bool reduceMotion() const override { return m_reduce; }
    void setReduceMotion(bool reduce)
    {
        if (reduce == m_reduce)
            return;
        m_reduce = reduce;
        Q_EMIT reduceMotionChanged(reduce);
    }

private:
    bool m_reduce;
};

} // namespace murmela
