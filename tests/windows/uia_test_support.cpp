/*
 * Supplies what the provider tests share: a sample page, a real window, an adapter wired to a log,
 * and helpers that read properties. A published tree goes to the adapter, providers made from the
 * adapter's context answer from it, and the actions they post end up in the log until a test takes
 * them. The property helpers record a test failure on a wrong type and then return a fallback, so
 * the calling test goes on.
 */
#include "uia_test_support.hpp"

#include <utility>

namespace uia_test {

namespace {

// Fields not given here keep AccessNode's defaults, and the callers set what differs. Bounds are
// left, top, width and height in the window's client area.
AccessNode node(std::uint32_t id, AccessRole role, std::string name,
                accessibility::AccessRect bounds) {
    AccessNode made;
    made.id = id;
    made.role = role;
    made.name = std::move(name);
    made.bounds = bounds;
    return made;
}

}  // namespace

// Nodes sit in one flat list and refer to their children by id. The root must stay first, because
// tests edit its child list through nodes[0].
AccessTree form_tree() {
    AccessTree tree;
    tree.page_serial = 3;
    tree.page_name = "Create Account";
    AccessNode root = node(0, AccessRole::Window, "Zelquin Launcher", {0, 0, 650, 680});
    // This order is the reading order the tests expect. The tile's button is missing on purpose:
    // it is listed as a child of the tile.
    root.children = {kHeading, kBack, kUsername, kPassword, kShow, kSubmit, kStatus, kTile};
    tree.nodes.push_back(root);
    tree.nodes.push_back(node(kHeading, AccessRole::Heading, "Create Account", {40, 30, 300, 34}));
    AccessNode back = node(kBack, AccessRole::Button, "Back", {40, 80, 120, 36});
    back.focusable = true;
    tree.nodes.push_back(back);
    AccessNode username = node(kUsername, AccessRole::TextField, "Username", {40, 150, 400, 30});
    username.placeholder = "4-15 characters";
    username.text = "  alice ";
    // Counts the spaces too: two before, five letters, one after.
    username.text_length = 8;
    username.focusable = true;
    username.focused = true;
    tree.nodes.push_back(username);
    AccessNode password =
        node(kPassword, AccessRole::PasswordField, "Password", {40, 210, 400, 30});
    password.placeholder = "Your password";
    password.text = kSecret;  // must not leak even if the tree carried it
    password.text_length = kSecret.size();
    password.focusable = true;
    tree.nodes.push_back(password);
    AccessNode show = node(kShow, AccessRole::ToggleButton, "Show", {450, 210, 70, 30});
    show.focusable = true;
    tree.nodes.push_back(show);
    AccessNode submit = node(kSubmit, AccessRole::Button, "Create Account", {40, 270, 180, 36});
    submit.enabled = false;
    submit.focusable = true;
    tree.nodes.push_back(submit);
    AccessNode status = node(kStatus, AccessRole::Label, "Connection failed", {40, 320, 300, 20});
    status.live = true;
    status.outcome = accessibility::Outcome::Failure;
    tree.nodes.push_back(status);
    // The tile's bounds enclose those of its button, which gives the hit test two nested
    // candidates for one point.
    AccessNode tile = node(kTile, AccessRole::Group, "Zelquin Sync", {0, 400, 325, 240});
    tile.description = "Keep your files in step";
    tile.children = {kTileButton};
    tree.nodes.push_back(tile);
    AccessNode tile_button =
        node(kTileButton, AccessRole::Button, "Launch Zelquin Sync", {60, 580, 200, 40});
    tile_button.focusable = true;
    tree.nodes.push_back(tile_button);
    return tree;
}

TestWindow::TestWindow() {
    // A window class can be registered under a name only once per process, so the static
    // initialiser does it for the first window and later ones reuse the name.
    static const wchar_t* kClass = [] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"ZelquinUiaTestWindow";
        RegisterClassW(&window_class);
        return L"ZelquinUiaTestWindow";
    }();
    // A popup without a frame has its client area start exactly at kLeft, kTop, which the
    // rectangle checks depend on. The size equals the root node's bounds, and without WS_VISIBLE
    // the window is not shown.
    window_ = CreateWindowExW(0, kClass, L"Zelquin Launcher", WS_POPUP, kLeft, kTop, 650, 680,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // ASSERT_ macros return from the function, which a constructor does not permit, hence EXPECT_.
    EXPECT_NE(window_, nullptr) << "no window (is DISPLAY set?)";
}

TestWindow::~TestWindow() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

void ActionLog::post(AccessAction action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
}

// Hands over all actions and leaves the log empty in one step under the lock, so each action is
// taken once even if others are being posted.
std::vector<AccessAction> ActionLog::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(actions_, {});
}

AdapterUnderTest::AdapterUnderTest(accessibility::uia::RaiseFunctions raise) {
    accessibility::AdapterStart start;
    start.native_window = window.handle();
    start.window_title = "Zelquin Launcher";
    // Both callbacks capture this object, so it must stay where it is for as long as the adapter
    // may call them.
    start.post_action = [this](AccessAction action) { actions.post(std::move(action)); };
    start.request_frame = [this] { ++frames_requested; };
    adapter = std::make_unique<accessibility::uia::UiaAdapter>(start, raise);
}

void AdapterUnderTest::publish(const AccessTree& tree) {
    // The adapter gets its own constant copy, so a test may go on changing its tree after
    // publishing.
    adapter->publish(std::make_shared<const AccessTree>(tree));
}

accessibility::uia::NodeProvider* AdapterUnderTest::provider(std::uint32_t id) {
    // Needs a live adapter, so it must not be called after a test has reset it.
    return accessibility::uia::NodeProvider::create(adapter->context(), id);
}

// Returns a borrowed pointer, or null if the query fails. Callers must not release it and may use
// it only while they hold the fragment.
IRawElementProviderSimple* simple(IRawElementProviderFragment* fragment) {
    IRawElementProviderSimple* found = nullptr;
    if (FAILED(fragment->QueryInterface(__uuidof(IRawElementProviderSimple),
                                        reinterpret_cast<void**>(&found))))
        return nullptr;
    found->Release();  // the fragment keeps the object alive
    return found;
}

std::string string_property(IRawElementProviderSimple* provider, PROPERTYID property) {
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(provider->GetPropertyValue(property, &value), S_OK) << "property " << property;
    std::string text;
    if (value.vt == VT_BSTR)
        text =
            platform::utf8_from_wide(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)));
    else
        ADD_FAILURE() << "property " << property << " is not a string (vt " << value.vt << ")";
    VariantClear(&value);
    return text;
}

int int_property(IRawElementProviderSimple* provider, PROPERTYID property) {
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(provider->GetPropertyValue(property, &value), S_OK) << "property " << property;
    EXPECT_EQ(value.vt, VT_I4) << "property " << property;
    // A value of another type gives -1, after the check above has recorded the failure.
    const int number = value.vt == VT_I4 ? value.lVal : -1;
    VariantClear(&value);
    return number;
}

bool bool_property(IRawElementProviderSimple* provider, PROPERTYID property) {
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(provider->GetPropertyValue(property, &value), S_OK) << "property " << property;
    EXPECT_EQ(value.vt, VT_BOOL) << "property " << property;
    // VARIANT_TRUE is -1, not 1, so the value is compared with the constant.
    const bool flag = value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
    VariantClear(&value);
    return flag;
}

std::uint32_t runtime_node_id(IRawElementProviderSimple* provider) {
    Com<IRawElementProviderFragment> fragment;
    if (FAILED(provider->QueryInterface(__uuidof(IRawElementProviderFragment),
                                        reinterpret_cast<void**>(fragment.out()))))
        return 0xffffffff;
    SAFEARRAY* ids = nullptr;
    // No array reads as 0, which is also the root's node id; a provider that is no fragment gives
    // 0xffffffff instead.
    if (FAILED(fragment->GetRuntimeId(&ids)) || !ids) return 0;
    // The node id is the second element of the runtime id, at index 1. The array belongs to the
    // caller and is destroyed after reading.
    LONG index = 1;
    int id = 0;
    SafeArrayGetElement(ids, &index, &id);
    SafeArrayDestroy(ids);
    return static_cast<std::uint32_t>(id);
}

}  // namespace uia_test
