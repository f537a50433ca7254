#pragma once

#include "support/TestKeyboard.h"

namespace murmela::test {

// The keyboard of the test's X display, pressed through XTEST.
class XTestKeyboard final : public TestKeyboard
{
public:
    XTestKeyboard(); // opens the display of $DISPLAY
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;

    // Empty when the display opened and has XTEST, else what is missing.
    QString error() const override { return m_error; }
    bool key(unsigned long keysym, bool down) override;

private:
    void *m_display = nullptr;
    QString m_error;
};

} // namespace murmela::test
