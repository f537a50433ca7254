#pragma once

#include <memory>
#include <mutex>

namespace murmela {

// The process-wide instance of a store of the shared file: made with its defaults on first use
// unless the app installed one first.
template <typename Store> class SharedStore final
{
public:
    Store &get()
    {
        std::lock_guard lock(m_mutex);
        if (!m_instance)
            m_instance = std::make_unique<Store>();
        return *m_instance;
    }
    bool has()
    {
        std::lock_guard lock(m_mutex);
        return m_instance != nullptr;
    }
    // Installs `instance` and hands back the previous one.
    std::unique_ptr<Store> replace(std::unique_ptr<Store> instance)
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_instance, instance);
        return instance;
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<Store> m_instance;
};

} // namespace murmela
