// The launcher's window as UI Automation reaches it: the root request that
// makes the adapter active (and asks for the first tree once), a window
// destroyed before the adapter, and no adapter without a window.
#include "uia_test_support.hpp"

namespace uia_test {
namespace {

using accessibility::uia::kElementNotAvailable;
using accessibility::uia::NodeProvider;

TEST(UiaWindowHook, TheFirstRootRequestMakesTheAdapterActiveAndAsksForOneFrame) {
    AdapterUnderTest under_test;
    HWND window = under_test.window.handle();
    EXPECT_FALSE(under_test.adapter->active());
    // Another object id (the MSAA client) does not count as a reader.
    SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    EXPECT_FALSE(under_test.adapter->active());
    EXPECT_EQ(under_test.frames_requested, 0);

    const LRESULT answer = SendMessageW(window, WM_GETOBJECT, 0,
                                        static_cast<LPARAM>(accessibility::uia::kRootObjectId));
    EXPECT_NE(answer, 0);
    EXPECT_TRUE(under_test.adapter->active());
    EXPECT_EQ(under_test.frames_requested, 1);
    SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(accessibility::uia::kRootObjectId));
    EXPECT_EQ(under_test.frames_requested, 1);
}

TEST(UiaWindowHook, AWindowDestroyedFirstReleasesTheProviders) {
    AdapterUnderTest under_test;
    under_test.publish(form_tree());
    Com<NodeProvider> back(under_test.provider(kBack));
    EXPECT_TRUE(under_test.adapter->hooked());
    DestroyWindow(under_test.window.handle());
    EXPECT_FALSE(under_test.adapter->hooked());
    EXPECT_EQ(back->Invoke(), kElementNotAvailable);
    under_test.publish(form_tree());  // a late frame: ignored
    EXPECT_EQ(back->Invoke(), kElementNotAvailable);
    EXPECT_TRUE(under_test.actions.take().empty());
}

TEST(UiaWindowHook, NoAdapterWithoutAWindow) {
    accessibility::AdapterStart start;
    start.window_title = "Zelquin Launcher";
    EXPECT_EQ(accessibility::start_platform_adapter(start), nullptr);
}

}  // namespace
}  // namespace uia_test
