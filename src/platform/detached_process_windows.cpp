// The Windows form of starting a program and letting it go.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/detached_process.hpp"

namespace platform {
namespace {

// Inheritable duplicates of the launcher's standard handles, closed when
// dropped. A standard handle that is absent (a windowed program often has
// none) stays null and is not handed on.
class InheritableStandardHandles {
  public:
    InheritableStandardHandles() {
        const DWORD ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        HANDLE originals[3] = {nullptr, nullptr, nullptr};
        for (int i = 0; i < 3; ++i) {
            const HANDLE original = GetStdHandle(ids[i]);
            if (original == nullptr || original == INVALID_HANDLE_VALUE) continue;
            originals[i] = original;
            // The same stream twice (output and error on one console) shares one copy.
            for (int j = 0; j < i; ++j)
                if (originals[j] == original) copies_[i] = copies_[j];
            if (copies_[i] == nullptr &&
                !DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copies_[i], 0,
                                 /*bInheritHandle=*/TRUE, DUPLICATE_SAME_ACCESS))
                copies_[i] = nullptr;
        }
    }
    ~InheritableStandardHandles() {
        for (HANDLE handle : distinct()) CloseHandle(handle);
    }
    InheritableStandardHandles(const InheritableStandardHandles&) = delete;
    InheritableStandardHandles& operator=(const InheritableStandardHandles&) = delete;

    HANDLE input() const { return copies_[0]; }
    HANDLE output() const { return copies_[1]; }
    HANDLE error() const { return copies_[2]; }
    // Each handle once: the inheritance list takes no duplicates.
    std::vector<HANDLE> distinct() const {
        std::vector<HANDLE> handles;
        for (HANDLE handle : copies_)
            if (handle != nullptr &&
                std::find(handles.begin(), handles.end(), handle) == handles.end())
                handles.push_back(handle);
        return handles;
    }

  private:
    HANDLE copies_[3] = {nullptr, nullptr, nullptr};
};

struct AttributeListDeleter {
    void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
        DeleteProcThreadAttributeList(list);
        delete[] reinterpret_cast<unsigned char*>(list);
    }
};
using AttributeList =
    std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, AttributeListDeleter>;

// An attribute list that limits inheritance to exactly `handles`, which must
// outlive it; null on failure.
AttributeList inherit_only(std::vector<HANDLE>& handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return nullptr;
    auto* memory = new unsigned char[size];
    auto* raw = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory);
    if (!InitializeProcThreadAttributeList(raw, 1, 0, &size)) {
        delete[] memory;
        return nullptr;
    }
    AttributeList list(raw);
    if (!UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr))
        return nullptr;
    return list;
}

}  // namespace

void start_detached_process(const std::filesystem::path& program,
                            const std::filesystem::path& working_folder) {
    // The command line holds only the quoted program path: no arguments.
    std::wstring command_line = L"\"" + program.wstring() + L"\"";

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
    const InheritableStandardHandles standard;
    std::vector<HANDLE> inherited = standard.distinct();
    AttributeList attributes;
    if (!inherited.empty()) attributes = inherit_only(inherited);
    // The standard handles are handed on only where inheritance can be
    // limited to exactly them; otherwise nothing is inherited at all.
    const bool hand_on = attributes != nullptr;
    DWORD flags = 0;
    if (hand_on) {
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = standard.input();
        startup.StartupInfo.hStdOutput = standard.output();
        startup.StartupInfo.hStdError = standard.error();
        startup.lpAttributeList = attributes.get();
        startup.StartupInfo.cb = sizeof startup;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }

    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                        /*bInheritHandles=*/hand_on ? TRUE : FALSE, flags,
                        /*lpEnvironment: the launcher's*/ nullptr, working_folder.c_str(),
                        &startup.StartupInfo, &process))
        return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace platform
