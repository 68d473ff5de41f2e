// The UI Automation provider, called in-process as UI Automation calls it:
// what a reader learns of each control (control type, name, state, help),
// the reading order, rectangles on the screen, the patterns and the actions
// they post, a password that is never given out, a node that went away.
#include <algorithm>
#include <atomic>
#include <thread>

#include "uia_test_support.hpp"

namespace uia_test {
namespace {

using accessibility::ActionKind;
using accessibility::uia::kElementNotAvailable;
using accessibility::uia::kElementNotEnabled;
using accessibility::uia::NodeProvider;

// Each test gets a fixture of its own, and SetUp publishes the sample page before the test body
// runs, so providers already have a tree to answer from. The expected values in the tests are
// those of form_tree(); changing a bound, a text or the order there changes what must be expected
// here.
class UiaProvider : public ::testing::Test {
  protected:
    void SetUp() override { under_test.publish(form_tree()); }
    NodeProvider* provider(std::uint32_t id) { return under_test.provider(id); }
    AdapterUnderTest under_test;
};

// Control type ids as UI Automation documents them.
constexpr int kButton = 50000, kEdit = 50004, kText = 50020, kGroup = 50026, kWindow = 50032;

TEST_F(UiaProvider, EachControlHasItsRoleNameStateAndHelp) {
    struct Expected {
        std::uint32_t id;
        int control_type;
        std::string name;
        bool enabled, focused, focusable, password;
        std::string help;
    };
    // Help text comes from different node fields: a field's placeholder for the two edits, the
    // description for the tile, the outcome for the status line. Submit is disabled yet still
    // focusable, so the two flags are checked apart.
    const Expected table[] = {
        {kHeading, kText, "Create Account", true, false, false, false, ""},
        {kBack, kButton, "Back", true, false, true, false, ""},
        {kUsername, kEdit, "Username", true, true, true, false, "4-15 characters"},
        {kPassword, kEdit, "Password", true, false, true, true, "Your password"},
        {kShow, kButton, "Show", true, false, true, false, ""},
        {kSubmit, kButton, "Create Account", false, false, true, false, ""},
        {kStatus, kText, "Connection failed", true, false, false, false,
         "Failure (the pink status line)"},
        {kTile, kGroup, "Zelquin Sync", true, false, false, false, "Keep your files in step"},
        {kTileButton, kButton, "Launch Zelquin Sync", true, false, true, false, ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Com<NodeProvider> node(provider(row.id));
        IRawElementProviderSimple* p = node->simple();
        EXPECT_EQ(int_property(p, UIA_ControlTypePropertyId), row.control_type);
        EXPECT_EQ(string_property(p, UIA_NamePropertyId), row.name);
        EXPECT_EQ(bool_property(p, UIA_IsEnabledPropertyId), row.enabled);
        EXPECT_EQ(bool_property(p, UIA_HasKeyboardFocusPropertyId), row.focused);
        EXPECT_EQ(bool_property(p, UIA_IsKeyboardFocusablePropertyId), row.focusable);
        EXPECT_EQ(bool_property(p, UIA_IsPasswordPropertyId), row.password);
        EXPECT_EQ(string_property(p, UIA_HelpTextPropertyId), row.help);
        EXPECT_TRUE(bool_property(p, UIA_IsControlElementPropertyId));
        EXPECT_TRUE(bool_property(p, UIA_IsContentElementPropertyId));
        // The same node id is read back in two ways: as decimal text in the automation id, and as
        // a number inside the runtime id.
        EXPECT_EQ(string_property(p, UIA_AutomationIdPropertyId), std::to_string(row.id));
        EXPECT_EQ(runtime_node_id(p), row.id);
    }
}

TEST_F(UiaProvider, HeadingLevelLiveStatusLineAndTheWindowItself) {
    Com<NodeProvider> heading(provider(kHeading));
    EXPECT_EQ(int_property(heading->simple(), UIA_HeadingLevelPropertyId), 80051);  // level 1
    Com<NodeProvider> status(provider(kStatus));
    EXPECT_EQ(int_property(status->simple(), UIA_LiveSettingPropertyId), 1);  // polite

    Com<NodeProvider> root(provider(0));
    EXPECT_EQ(int_property(root->simple(), UIA_ControlTypePropertyId), kWindow);
    EXPECT_EQ(string_property(root->simple(), UIA_NamePropertyId), "Zelquin Launcher");
    // The page name from the tree appears as the window's help text, while the window's name stays
    // the launcher's title.
    EXPECT_EQ(string_property(root->simple(), UIA_HelpTextPropertyId), "Create Account");
    // The root stands for the window: UI Automation places it by its host.
    Com<IRawElementProviderSimple> host;
    ASSERT_EQ(root->get_HostRawElementProvider(host.out()), S_OK);
    EXPECT_TRUE(host);
    Com<IRawElementProviderSimple> no_host;
    Com<NodeProvider> back(provider(kBack));
    ASSERT_EQ(back->get_HostRawElementProvider(no_host.out()), S_OK);
    EXPECT_FALSE(no_host);
}

// Walks the tree depth first as a reader does, by the given first-child and
// next-sibling directions, and returns the names met.
std::vector<std::string> walk(IRawElementProviderFragment* from, NavigateDirection first,
                              NavigateDirection next) {
    // The order is depth first with the parent ahead of its children: a name is pushed, then the
    // names of the whole subtree, then the next sibling is asked for. Passing LastChild and
    // PreviousSibling reverses siblings at every level but leaves that parent-first rule as it is.
    std::vector<std::string> names;
    Com<IRawElementProviderFragment> child;
    EXPECT_EQ(from->Navigate(first, child.out()), S_OK);
    IRawElementProviderFragment* at = child.get();
    // The loop releases every element it leaves, the first one included. Since `child` still owns
    // the reference it got from Navigate, the first element needs one more for the loop to give
    // back.
    if (at) at->AddRef();
    while (at) {
        names.push_back(string_property(simple(at), UIA_NamePropertyId));
        for (const auto& name : walk(at, first, next)) names.push_back(name);
        // The next sibling has to be fetched while the current element is still held; only then is
        // the current one released. The reference that Navigate hands out passes to `at`, and a
        // null sibling ends the loop.
        IRawElementProviderFragment* following = nullptr;
        EXPECT_EQ(at->Navigate(next, &following), S_OK);
        at->Release();
        at = following;
    }
    return names;
}

TEST_F(UiaProvider, ReadingOrderForwardAndBackward) {
    Com<NodeProvider> root(provider(0));
    // This is the order of the root's children in form_tree(), with the tile's button following
    // its tile. "Create Account" comes twice, first as the heading and then as the submit button.
    const std::vector<std::string> forward = {
        "Create Account",    "Back",         "Username",
        "Password",          "Show",         "Create Account",
        "Connection failed", "Zelquin Sync", "Launch Zelquin Sync"};
    EXPECT_EQ(walk(root->fragment(), NavigateDirection_FirstChild, NavigateDirection_NextSibling),
              forward);
    // Backward: each parent still before its children.
    const std::vector<std::string> backward = {"Zelquin Sync",
                                               "Launch Zelquin Sync",
                                               "Connection failed",
                                               "Create Account",
                                               "Show",
                                               "Password",
                                               "Username",
                                               "Back",
                                               "Create Account"};
    EXPECT_EQ(
        walk(root->fragment(), NavigateDirection_LastChild, NavigateDirection_PreviousSibling),
        backward);

    // Up: the tile's button to its tile, the tile to the window, the window to
    // nothing of ours (its host knows the desktop).
    Com<NodeProvider> button(provider(kTileButton));
    Com<IRawElementProviderFragment> tile, window, above;
    ASSERT_EQ(button->Navigate(NavigateDirection_Parent, tile.out()), S_OK);
    ASSERT_TRUE(tile);
    EXPECT_EQ(runtime_node_id(simple(tile.get())), kTile);
    ASSERT_EQ(tile->Navigate(NavigateDirection_Parent, window.out()), S_OK);
    ASSERT_TRUE(window);
    EXPECT_EQ(int_property(simple(window.get()), UIA_ControlTypePropertyId), kWindow);
    // Going above the root is not an error: the call succeeds and gives a null element.
    EXPECT_EQ(window->Navigate(NavigateDirection_Parent, above.out()), S_OK);
    EXPECT_FALSE(above);
}

TEST_F(UiaProvider, RectanglesAreOnTheScreenAndPointsFindTheInnermostControl) {
    Com<NodeProvider> username(provider(kUsername));
    UiaRect rect{};
    ASSERT_EQ(username->get_BoundingRectangle(&rect), S_OK);
    // The field's 40,150 in the client area of a window placed at 100,200.
    EXPECT_DOUBLE_EQ(rect.left, 140);
    // The top is the window's 200 plus the field's 150. Only the position is shifted; width and
    // height stay the 400 and 30 of the node.
    EXPECT_DOUBLE_EQ(rect.top, 350);
    EXPECT_DOUBLE_EQ(rect.width, 400);
    EXPECT_DOUBLE_EQ(rect.height, 30);

    Com<NodeProvider> root(provider(0));
    struct Point {
        double x, y;
        std::uint32_t expected;
    };
    // Each point is the window's 100,200 plus a client position. The third, 70,590 in the client
    // area, lies both in the tile (0 to 325 across, 400 to 640 down) and in its button (60 to 260,
    // 580 to 620), so the deeper node must win. The last one is inside no child, so the root with
    // id 0 answers.
    const Point points[] = {
        {100 + 45, 200 + 155, kUsername},    // in the field
        {100 + 10, 200 + 410, kTile},        // in the tile, beside its button
        {100 + 70, 200 + 590, kTileButton},  // in the tile's button
        {100 + 600, 200 + 100, 0},           // on the window only
    };
    for (const auto& point : points) {
        Com<IRawElementProviderFragment> hit;
        ASSERT_EQ(root->ElementProviderFromPoint(point.x, point.y, hit.out()), S_OK);
        ASSERT_TRUE(hit);
        EXPECT_EQ(runtime_node_id(simple(hit.get())), point.expected)
            << "at " << point.x << "," << point.y;
    }
    Com<IRawElementProviderFragment> focus;
    // The focus is found from the tree: the username field is the one node that form_tree() marks
    // as focused.
    ASSERT_EQ(root->GetFocus(focus.out()), S_OK);
    ASSERT_TRUE(focus);
    EXPECT_EQ(runtime_node_id(simple(focus.get())), kUsername);
}

TEST_F(UiaProvider, ButtonsAreInvokedOnceAndOnlyWhenEnabled) {
    Com<NodeProvider> back(provider(kBack));
    Com<IUnknown> pattern;
    ASSERT_EQ(back->GetPatternProvider(UIA_InvokePatternId, pattern.out()), S_OK);
    ASSERT_TRUE(pattern);
    Com<accessibility::uia::IInvokeProvider> invoke;
    // The pattern arrives as a plain IUnknown, so the invoke interface is queried from it, and the
    // action goes through that interface instead of the provider's own type.
    ASSERT_EQ(pattern->QueryInterface(accessibility::uia::kIidInvokeProvider,
                                      reinterpret_cast<void**>(invoke.out())),
              S_OK);
    EXPECT_EQ(invoke->Invoke(), S_OK);
    // Invoke only posts an action, and the log is where it lands. Taking the actions also empties
    // the log, so the check for submit further down cannot see this click.
    auto actions = under_test.actions.take();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].node_id, kBack);
    EXPECT_EQ(actions[0].kind, ActionKind::Click);

    Com<NodeProvider> submit(provider(kSubmit));
    // The disabled button refuses with an error of its own and must leave nothing in the log.
    EXPECT_EQ(submit->Invoke(), kElementNotEnabled);
    EXPECT_TRUE(under_test.actions.take().empty());
}

TEST_F(UiaProvider, PatternsBelongToTheirRoles) {
    struct Offer {
        std::uint32_t id;
        bool invoke, value, toggle;
    };
    // Show is a toggle button and offers only the toggle pattern, not invoke. The label, the group
    // and the heading offer none of the three.
    const Offer table[] = {
        {kBack, true, false, false},     {kUsername, false, true, false},
        {kPassword, false, true, false}, {kShow, false, false, true},
        {kStatus, false, false, false},  {kTile, false, false, false},
        {kHeading, false, false, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.id);
        Com<NodeProvider> node(provider(row.id));
        for (auto [pattern, offered] :
             {std::pair{UIA_InvokePatternId, row.invoke}, std::pair{UIA_ValuePatternId, row.value},
              std::pair{UIA_TogglePatternId, row.toggle}}) {
            Com<IUnknown> found;
            // Asking for a pattern the role lacks still returns S_OK; the null result is what says
            // it is not offered.
            EXPECT_EQ(node->GetPatternProvider(pattern, found.out()), S_OK);
            EXPECT_EQ(static_cast<bool>(found), offered) << "pattern " << pattern;
        }
    }
}

TEST_F(UiaProvider, FieldsGiveTheirTextAndTakeTextUntrimmed) {
    Com<NodeProvider> username(provider(kUsername));
    BSTR value = nullptr;
    ASSERT_EQ(username->get_Value(&value), S_OK);
    // The two leading spaces and the trailing one belong to the value and must come through. The
    // length is taken from the BSTR itself.
    EXPECT_EQ(std::wstring(value, SysStringLen(value)), L"  alice ");
    SysFreeString(value);
    // Starts as TRUE so that the check passes only if the call really writes FALSE.
    BOOL read_only = TRUE;
    ASSERT_EQ(username->get_IsReadOnly(&read_only), S_OK);
    EXPECT_FALSE(read_only);

    EXPECT_EQ(username->SetValue(L"  Bo\u00df \U0001F600 "), S_OK);
    auto actions = under_test.actions.take();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].kind, ActionKind::SetText);
    EXPECT_EQ(actions[0].node_id, kUsername);
    EXPECT_EQ(actions[0].text, "  Bo\xc3\x9f \xf0\x9f\x98\x80 ");
}

TEST_F(UiaProvider, APasswordIsMarkedAndItsTextNeverGivenOut) {
    Com<NodeProvider> password(provider(kPassword));
    EXPECT_TRUE(bool_property(password->simple(), UIA_IsPasswordPropertyId));
    BSTR value = nullptr;
    ASSERT_EQ(password->get_Value(&value), S_OK);
    // Its length only: one bullet per character.
    EXPECT_EQ(std::wstring(value, SysStringLen(value)), std::wstring(kSecret.size(), L'\u2022'));
    SysFreeString(value);
    // No property at all carries it.
    for (PROPERTYID property = 30000; property <= 30174; ++property) {
        // Initialised afresh for each id, so that reading the type and clearing are valid even
        // when the call writes nothing. The result code is left unchecked, because only a string
        // that comes back matters here.
        VARIANT any;
        VariantInit(&any);
        password->GetPropertyValue(property, &any);
        if (any.vt == VT_BSTR) {
            const std::string text =
                platform::utf8_from_wide(std::wstring_view(any.bstrVal, SysStringLen(any.bstrVal)));
            // Searches for the secret anywhere in the string, so a longer text that merely
            // contains it fails as well.
            EXPECT_EQ(text.find(kSecret), std::string::npos) << "property " << property;
        }
        VariantClear(&any);
    }
    // A reader may still type one in.
    EXPECT_EQ(password->SetValue(L"n3w secret"), S_OK);
    auto actions = under_test.actions.take();
    ASSERT_EQ(actions.size(), 1u);
    // Masking applies to reading only: the posted action carries the typed text as it was given.
    EXPECT_EQ(actions[0].text, "n3w secret");
}

TEST_F(UiaProvider, TheToggleTellsItsStateAndToggles) {
    Com<NodeProvider> show(provider(kShow));
    // Starts as On, the opposite of the expected answer, so a call that writes nothing is noticed.
    accessibility::uia::ToggleState state = accessibility::uia::ToggleState::On;
    ASSERT_EQ(show->get_ToggleState(&state), S_OK);
    EXPECT_EQ(state, accessibility::uia::ToggleState::Off);
    // Toggle posts a request and does not change the state itself. The state turns to On only
    // after a tree with the pressed node is published below.
    EXPECT_EQ(show->Toggle(), S_OK);
    auto actions = under_test.actions.take();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].node_id, kShow);
    EXPECT_EQ(actions[0].kind, ActionKind::Toggle);

    // The window thread applies it and publishes the pressed toggle.
    AccessTree pressed = form_tree();
    for (auto& node : pressed.nodes)
        if (node.id == kShow) node.pressed = true;
    under_test.publish(pressed);
    // The same provider, obtained before the publish, now answers from the new tree. Providers
    // held by a reader must follow the current tree and not keep the one they were created under.
    ASSERT_EQ(show->get_ToggleState(&state), S_OK);
    EXPECT_EQ(state, accessibility::uia::ToggleState::On);
    EXPECT_EQ(int_property(show->simple(), UIA_ToggleToggleStatePropertyId), 1);
}

TEST_F(UiaProvider, AReaderMovesTheFocusToFocusableControlsOnly) {
    Com<NodeProvider> back(provider(kBack));
    EXPECT_EQ(back->SetFocus(), S_OK);
    auto actions = under_test.actions.take();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].node_id, kBack);
    EXPECT_EQ(actions[0].kind, ActionKind::Focus);

    Com<NodeProvider> status(provider(kStatus));
    // Any failure code will do here; what counts is that the label refuses and that no action is
    // posted.
    EXPECT_TRUE(FAILED(status->SetFocus()));
    EXPECT_TRUE(under_test.actions.take().empty());
}

TEST_F(UiaProvider, ANodeThatLeftTheTreeIsNotAvailable) {
    Com<NodeProvider> status(provider(kStatus));
    Com<NodeProvider> back(provider(kBack));
    // A node is taken out in two places, the node list and its parent's child ids, so that no id
    // is left pointing at nothing. nodes[0] is the root because form_tree() adds it first.
    AccessTree without = form_tree();
    std::erase_if(without.nodes,
                  [](const AccessNode& n) { return n.id == kStatus || n.id == kBack; });
    std::erase_if(without.nodes[0].children,
                  [](std::uint32_t id) { return id == kStatus || id == kBack; });
    under_test.publish(without);

    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(status->GetPropertyValue(UIA_NamePropertyId, &value), kElementNotAvailable);
    UiaRect rect{};
    EXPECT_EQ(status->get_BoundingRectangle(&rect), kElementNotAvailable);
    // Back was an enabled button when its provider was obtained, so this failure comes from its
    // absence from the tree.
    EXPECT_EQ(back->Invoke(), kElementNotAvailable);
    EXPECT_TRUE(under_test.actions.take().empty());
}

TEST_F(UiaProvider, AfterShutdownHeldProvidersAnswerNotAvailableAndPostNothing) {
    Com<NodeProvider> back(provider(kBack));
    Com<NodeProvider> root(provider(0));
    // Only the adapter goes; the action log belongs to the fixture and can still be checked
    // afterwards. Both providers must be obtained before this, since provider() goes through the
    // adapter.
    under_test.adapter.reset();
    EXPECT_EQ(back->Invoke(), kElementNotAvailable);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(root->GetPropertyValue(UIA_NamePropertyId, &value), kElementNotAvailable);
    EXPECT_TRUE(under_test.actions.take().empty());
}

// UI Automation calls the providers on its own threads while the window
// thread publishes: every answer comes from one whole tree.
TEST_F(UiaProvider, ReadersOnOtherThreadsSeeWholeTreesWhileTreesArePublished) {
    // Together with the plain form there are three trees: status line present, renamed, and
    // absent. Each allows a different answer, so a reader can tell a whole tree from a mixture.
    AccessTree renamed = form_tree();
    for (auto& node : renamed.nodes)
        if (node.id == kStatus) node.name = "Account created";
    AccessTree without = form_tree();
    std::erase_if(without.nodes, [](const AccessNode& n) { return n.id == kStatus; });
    std::erase(without.nodes[0].children, kStatus);

    std::atomic<bool> done{false};
    // The readers only count. The test thread looks at `wrong` after joining them.
    std::atomic<int> wrong{0}, answers{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!done) {
                // A new provider is made on every pass, so creation also runs while trees are
                // being published, not just the property call.
                Com<NodeProvider> status(provider(kStatus));
                VARIANT name;
                VariantInit(&name);
                const HRESULT result = status->GetPropertyValue(UIA_NamePropertyId, &name);
                if (result == S_OK) {
                    const std::wstring text(name.bstrVal, SysStringLen(name.bstrVal));
                    // Just two texts are possible when the node is there, and "not available" is
                    // the one accepted failure. Anything else counts as wrong.
                    if (text != L"Connection failed" && text != L"Account created") ++wrong;
                } else if (result != kElementNotAvailable) {
                    ++wrong;
                }
                VariantClear(&name);
                ++answers;
            }
        });
    // Round 0 publishes the plain form, round 1 the renamed one, round 2 the one without the
    // status line, and so on: 100 of each.
    for (int round = 0; round < 300; ++round)
        under_test.publish(round % 3 == 0 ? form_tree() : round % 3 == 1 ? renamed : without);
    while (answers < 300) std::this_thread::yield();
    // Must be set before joining, as the readers loop until they see it. The joins in turn must
    // come before the locals that the readers capture by reference go away.
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace uia_test
