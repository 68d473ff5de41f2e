#pragma once
// What the in-process tests of the UI Automation provider share: a real
// window at a known place on the screen, a hand-made accessibility tree of a
// form page (and a tile of the launcher page), the actions the provider posts,
// and small readers of provider properties.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "access/uia/uia_adapter.hpp"
#include "platform/wide_text_windows.hpp"

namespace uia_test {

using accessibility::AccessAction;
using accessibility::AccessNode;
using accessibility::AccessRole;
using accessibility::AccessTree;

// The node ids of the fixture.
enum : std::uint32_t {
    kHeading = 10,
    kBack = 20,
    kUsername = 30,
    kPassword = 31,
    kShow = 40,
    kSubmit = 50,
    kStatus = 60,
    kTile = 70,
    kTileButton = 71,
};

// What a careless tree might still carry in a password node's text: the
// provider must never give it out.
inline const std::string kSecret = "hunter2";

AccessTree form_tree();

// A top-level popup window whose client area starts at (kLeft, kTop) on the
// screen. The tests run in a private Xvfb (tests/windows/run_in_xvfb.sh).
class TestWindow {
  public:
    static constexpr int kLeft = 100, kTop = 200;
    TestWindow();
    ~TestWindow();
    HWND handle() const { return window_; }

  private:
    HWND window_ = nullptr;
};

// The actions the adapter posts, as the window thread would receive them.
class ActionLog {
  public:
    void post(AccessAction action);
    std::vector<AccessAction> take();

  private:
    std::mutex mutex_;
    std::vector<AccessAction> actions_;
};

// The adapter on a test window, with the given raise functions.
struct AdapterUnderTest {
    explicit AdapterUnderTest(accessibility::uia::RaiseFunctions raise = {});
    TestWindow window;
    ActionLog actions;
    int frames_requested = 0;
    std::unique_ptr<accessibility::uia::UiaAdapter> adapter;

    void publish(const AccessTree& tree);
    // A new provider of a node (owned by the caller; release it).
    accessibility::uia::NodeProvider* provider(std::uint32_t id);
};

// A COM pointer that releases what it holds.
template <class T>
class Com {
  public:
    Com() = default;
    explicit Com(T* held) : held_(held) {}
    ~Com() {
        if (held_) held_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* get() const { return held_; }
    T* operator->() const { return held_; }
    T** out() { return &held_; }
    explicit operator bool() const { return held_ != nullptr; }

  private:
    T* held_ = nullptr;
};

// Property readers; a failed call fails the test and gives an empty value.
std::string string_property(IRawElementProviderSimple* provider, PROPERTYID property);
int int_property(IRawElementProviderSimple* provider, PROPERTYID property);
bool bool_property(IRawElementProviderSimple* provider, PROPERTYID property);
IRawElementProviderSimple* simple(IRawElementProviderFragment* fragment);  // no new reference
// The node id from a provider's runtime id; 0 for the root (which has none).
std::uint32_t runtime_node_id(IRawElementProviderSimple* provider);

}  // namespace uia_test
