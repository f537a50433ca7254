#pragma once

#include <functional>

#include "app/dictation/DictationService.h"

namespace murmela::test {

// The calls of the dictation service that a shell test does not follow, answered with nothing.
class IdleDictationService : public DictationService
{
public:
    void start() override { }
    void stop() override { }
    void setOnDictationActiveChange(std::function<void(bool)>) override { }
    void startDictationFromHUD() override { }
};

} // namespace murmela::test
