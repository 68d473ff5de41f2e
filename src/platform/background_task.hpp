#pragma once
// Work started on a thread of its own whose result is collected later. When
// no thread can be made, the work runs when its result is first asked for.
#include <future>
#include <system_error>
#include <type_traits>

namespace platform {

template <class Work>
std::future<std::invoke_result_t<Work>> start_background_task(Work work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

}  // namespace platform
