// What UI Automation clients are told when the window publishes a new tree,
// recorded through the raise functions the adapter is given (the system's
// are UiaRaiseAutomationEvent, UiaRaiseAutomationPropertyChangedEvent and,
// where it exists, UiaRaiseNotificationEvent).
#include <algorithm>

#include "uia_test_support.hpp"

namespace uia_test {
namespace {

// One raised event as a reader would receive it: on which node, what, and
// the values or the text, as text.
struct Raised {
    std::string what;  // "event 20005", "property 30010", "notification"
    // Defaults to 0, the id under which the tests expect events told on the window itself rather
    // than on a control.
    std::uint32_t node = 0;
    std::string before, after;

    // Compares all four fields, so comparing two vectors of these also checks the number of events
    // and their order.
    bool operator==(const Raised&) const = default;
};

// Lives in the namespace of Raised so that GoogleTest finds it by argument-dependent lookup and
// prints readable events in failure messages.
std::ostream& operator<<(std::ostream& out, const Raised& raised) {
    return out << "{" << raised.what << " on " << raised.node << ": \"" << raised.before
               << "\" -> \"" << raised.after << "\"}";
}

// Global because the raise functions are plain function pointers with no context argument to carry
// a recorder. It outlives each adapter and each test, so clear it just before the step whose
// events are to be checked.
std::vector<Raised> recorded;
// What record_listening answers. A test that sets it to false may leave it so, since the fixture
// sets it back before each test.
bool clients_listening = true;

// Handles just the variant types that the expected events use; another type becomes "?", which
// shows up as a mismatch. The variant still belongs to the caller and is not cleared here.
std::string text_of(const VARIANT& value) {
    switch (value.vt) {
        case VT_BSTR:
            // SysStringLen gives the stored length, and 0 for a null BSTR, so an empty value
            // becomes "" without reading through a null pointer.
            return platform::utf8_from_wide(
                std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)));
        case VT_BOOL:
            // VARIANT_TRUE is -1, not 1, hence the comparison with the constant.
            return value.boolVal == VARIANT_TRUE ? "true" : "false";
        case VT_I4:
            return std::to_string(value.lVal);
        default:
            return "?";
    }
}

HRESULT WINAPI record_event(IRawElementProviderSimple* provider, EVENTID id) {
    // An event of this kind has no values, so both texts stay empty: a focus change on a node is
    // recorded as {"event 20005", id, "", ""}.
    recorded.push_back({"event " + std::to_string(id), runtime_node_id(provider), "", ""});
    return S_OK;
}

HRESULT WINAPI record_property(IRawElementProviderSimple* provider, PROPERTYID id, VARIANT before,
                               VARIANT after) {
    // The values are turned into strings during the call, so the record does not depend on the
    // variants once the caller frees them.
    recorded.push_back({"property " + std::to_string(id), runtime_node_id(provider),
                        text_of(before), text_of(after)});
    return S_OK;
}

HRESULT WINAPI record_notification(IRawElementProviderSimple* provider, int kind, int, BSTR text,
                                   BSTR activity) {
    // A notification has no old and new value, so the two text fields are reused: the activity id
    // goes into `before` and the spoken text into `after`. The unnamed int argument is not
    // recorded.
    recorded.push_back(
        {"notification " + std::to_string(kind), runtime_node_id(provider),
         platform::utf8_from_wide(std::wstring_view(activity, SysStringLen(activity))),
         platform::utf8_from_wide(std::wstring_view(text, SysStringLen(text)))});
    return S_OK;
}

BOOL WINAPI record_listening() {
    return clients_listening ? TRUE : FALSE;
}

// Passing false leaves the notification pointer null, which stands for a system that lacks that
// raise function.
accessibility::uia::RaiseFunctions recording(bool with_notification) {
    accessibility::uia::RaiseFunctions functions;
    functions.automation_event = record_event;
    functions.property_changed = record_property;
    functions.notification = with_notification ? record_notification : nullptr;
    functions.clients_listening = record_listening;
    return functions;
}

// The reference points into tree.nodes, so it must not be kept across a change to that vector,
// such as remove_node. A wrong id throws and fails the test at once instead of letting it go on
// with an unchanged tree.
AccessNode& node_in(AccessTree& tree, std::uint32_t id) {
    for (auto& node : tree.nodes)
        if (node.id == id) return node;
    throw std::runtime_error("no node " + std::to_string(id));
}

void remove_node(AccessTree& tree, std::uint32_t id) {
    std::erase_if(tree.nodes, [id](const AccessNode& n) { return n.id == id; });
    // The parent lists its children by id, so the id has to go from there too, or the tree would
    // name a child it does not have. Children of the removed node would stay in the tree.
    for (auto& node : tree.nodes) std::erase(node.children, id);
}

// Events from publishing `before` and then `after`.
std::vector<Raised> raised_between(const AccessTree& before, const AccessTree& after,
                                   bool with_notification = true) {
    // A new adapter for each call, so that `before` really is the first tree it sees and `after`
    // is compared with that tree alone.
    AdapterUnderTest under_test(recording(with_notification));
    recorded.clear();
    under_test.publish(before);
    EXPECT_TRUE(recorded.empty()) << "the first tree is news to nobody";
    recorded.clear();
    under_test.publish(after);
    // Hands the events over and leaves the recorder empty for a later call in the same test.
    return std::exchange(recorded, {});
}

// Event and property ids as UI Automation documents them.
const std::string kFocusChanged = "event 20005", kLiveRegionChanged = "event 20024",
                  kStructureChanged = "event 20002";
// These strings must match the format record_property builds, "property " followed by the decimal
// id.
const std::string kName = "property 30005", kEnabled = "property 30010",
                  kHelpText = "property 30013", kValue = "property 30045",
                  kToggleState = "property 30086";

class UiaEvents : public ::testing::Test {
  protected:
    void SetUp() override { clients_listening = true; }
};

TEST_F(UiaEvents, AnUnchangedTreeTellsNothing) {
    EXPECT_EQ(raised_between(form_tree(), form_tree()), std::vector<Raised>{});
}

TEST_F(UiaEvents, EachStateChangeIsToldOnItsControl) {
    struct Case {
        const char* change;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*apply)(AccessTree&);
        std::vector<Raised> expected;
    };
    const Case cases[] = {
        {"Tab to the password field",
         [](AccessTree& t) {
             // Focus is a flag on each node, so moving it takes two edits. One event is expected,
             // on the node that gains it; the node that loses it tells nothing.
             node_in(t, kUsername).focused = false;
             node_in(t, kPassword).focused = true;
         },
         {{kFocusChanged, kPassword, "", ""}}},
        {"Tab into a tile: the focus on its button",
         [](AccessTree& t) {
             node_in(t, kUsername).focused = false;
             node_in(t, kTileButton).focused = true;
         },
         {{kFocusChanged, kTileButton, "", ""}}},
        {"the fields filled: the submit button enabled",
         [](AccessTree& t) { node_in(t, kSubmit).enabled = true; },
         {{kEnabled, kSubmit, "false", "true"}}},
        {"the toggle pressed",
         [](AccessTree& t) { node_in(t, kShow).pressed = true; },
         {{kToggleState, kShow, "0", "1"}}},
        {"a letter typed in the user name",
         [](AccessTree& t) {
             // The tree holds the text and its length separately, so an edit has to change both to
             // stay consistent.
             node_in(t, kUsername).text += "x";
             node_in(t, kUsername).text_length += 1;
         },
         {{kValue, kUsername, "  alice ", "  alice x"}}},
        {"a letter typed in the password: its length only",
         [](AccessTree& t) {
             // The expected value has one bullet for each character, going from seven to eight,
             // and the typed "2" appears nowhere in it.
             node_in(t, kPassword).text += "2";
             node_in(t, kPassword).text_length += 1;
         },
         {{kValue, kPassword, "\u2022\u2022\u2022\u2022\u2022\u2022\u2022",
           "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts from a fresh form, so one case's change cannot leak into the next.
        AccessTree after = form_tree();
        c.apply(after);
        EXPECT_EQ(raised_between(form_tree(), after), c.expected);
    }
}

TEST_F(UiaEvents, AStatusLineIsSpokenWithItsOutcomeWithoutMovingThere) {
    // Submitting: the old status line goes while the request runs, and the
    // answer arrives as a new one.
    AccessTree before = form_tree();
    // With the line missing from `before`, publishing the full form makes it a newly arrived node.
    remove_node(before, kStatus);
    AccessTree after = form_tree();
    node_in(after, kStatus).name = "Account created";
    node_in(after, kStatus).outcome = accessibility::Outcome::Success;
    // The whole list is compared, so a focus or structure event beside these two would fail the
    // test. The spoken text joins the name and the outcome: "Account created" and Success give
    // "Account created. Success".
    const std::vector<Raised> expected = {
        {kLiveRegionChanged, kStatus, "", ""},
        {"notification 2", kStatus, "status", "Account created. Success"},  // ActionCompleted
    };
    EXPECT_EQ(raised_between(before, after), expected);

    // The same line's text changing in place: also a name change.
    AccessTree failed = form_tree();
    // The unmodified form has the failed status line, so this goes from success to failure on a
    // node present in both trees. The checks search the list, leaving the order and further events
    // open.
    const auto in_place = raised_between(after, failed);
    EXPECT_NE(std::find(in_place.begin(), in_place.end(),
                        Raised{kName, kStatus, "Account created", "Connection failed"}),
              in_place.end());
    EXPECT_NE(std::find(in_place.begin(), in_place.end(),
                        Raised{"notification 2", kStatus, "status", "Connection failed. Failure"}),
              in_place.end());
    EXPECT_NE(std::find(in_place.begin(), in_place.end(),
                        Raised{kHelpText, kStatus, "Success (the green status line)",
                               "Failure (the pink status line)"}),
              in_place.end());
}

TEST_F(UiaEvents, WithoutNotificationsTheLiveRegionChangeRemains) {
    AccessTree before = form_tree();
    remove_node(before, kStatus);
    const std::vector<Raised> expected = {{kLiveRegionChanged, kStatus, "", ""}};
    EXPECT_EQ(raised_between(before, form_tree(), /*with_notification=*/false), expected);
}

TEST_F(UiaEvents, APageChangeTellsThePageAndWhereTheFocusIs) {
    AccessTree menu;
    menu.page_serial = 2;
    menu.page_name = "Account";
    AccessNode root;
    root.role = AccessRole::Window;
    root.name = "Zelquin Launcher";
    root.children = {kBack};
    AccessNode back;
    back.id = kBack;
    back.role = AccessRole::Button;
    back.name = "Back";
    back.focusable = true;
    menu.nodes = {root, back};

    // The form's focused field has an id the menu never had; the Back button
    // keeps its id across the pages, and is told anyway.
    AccessTree form = form_tree();
    // Back is focused in both trees, so the focused id does not change. Within one page that would
    // raise nothing; the page change is what makes the focus event due.
    node_in(form, kUsername).focused = false;
    node_in(form, kBack).focused = true;
    node_in(menu, kBack).focused = true;
    const auto raised = raised_between(menu, form);
    const std::vector<Raised> expected = {
        {kHelpText, 0, "Account", "Create Account"},
        {"notification 4", 0, "page", "Create Account"},  // Other
        {kFocusChanged, kBack, "", ""},
    };
    EXPECT_EQ(raised, expected);
    // The comparison above does not stop the test on failure, so this still points out a structure
    // event by itself.
    for (const auto& event : raised) EXPECT_NE(event.what, kStructureChanged);
}

TEST_F(UiaEvents, FocusIntoATileIsToldOnAButtonWhoseParentIsTheNamedGroup) {
    // A reader speaks the focused element's new ancestors before it: the
    // tile's title as the group's name, its subtitle as the group's help.
    AdapterUnderTest under_test(recording(true));
    under_test.publish(form_tree());
    recorded.clear();
    AccessTree into_tile = form_tree();
    node_in(into_tile, kUsername).focused = false;
    node_in(into_tile, kTileButton).focused = true;
    under_test.publish(into_tile);
    ASSERT_EQ(recorded, (std::vector<Raised>{{kFocusChanged, kTileButton, "", ""}}));

    Com<accessibility::uia::NodeProvider> button(under_test.provider(kTileButton));
    Com<IRawElementProviderFragment> group;
    ASSERT_EQ(button->Navigate(NavigateDirection_Parent, group.out()), S_OK);
    // Navigate also returns S_OK when there is no element in that direction, so the pointer needs
    // its own check.
    ASSERT_TRUE(group);
    IRawElementProviderSimple* tile = simple(group.get());
    EXPECT_EQ(runtime_node_id(tile), static_cast<std::uint32_t>(kTile));
    EXPECT_EQ(int_property(tile, UIA_ControlTypePropertyId), 50026);  // Group
    EXPECT_EQ(string_property(tile, UIA_NamePropertyId), "Zelquin Sync");
    EXPECT_EQ(string_property(tile, UIA_HelpTextPropertyId), "Keep your files in step");
    EXPECT_TRUE(bool_property(tile, UIA_IsContentElementPropertyId));
}

TEST_F(UiaEvents, TheWindowGettingTheFocusTellsWhereTheFocusIs) {
    struct Case {
        const char* page;
        std::uint32_t focused;  // 0: no control has the focus
    };
    const Case cases[] = {
        {"a form with the user name focused", kUsername},
        {"a page without a focused control: the window", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        AdapterUnderTest under_test(recording(true));
        const HWND window = under_test.window.handle();
        // Before the first tree no reader has asked: nothing is told.
        recorded.clear();
        ShowWindow(window, SW_SHOW);
        // SetFocus on a window that already has the focus sends no message, so the focus is taken
        // away first to make the next call a real gain.
        SetFocus(nullptr);
        SetFocus(window);
        EXPECT_EQ(recorded, std::vector<Raised>{});

        AccessTree tree = form_tree();
        // The second condition matters for the case with 0: without it the node with id 0, the
        // window, would be marked as focused.
        for (auto& node : tree.nodes) node.focused = node.id == c.focused && c.focused != 0;
        under_test.publish(tree);
        SetFocus(nullptr);
        recorded.clear();
        SetFocus(window);
        // If the window could not take the focus, the comparison below would fail for a reason
        // unrelated to the adapter.
        ASSERT_EQ(GetFocus(), window);
        EXPECT_EQ(recorded, (std::vector<Raised>{{kFocusChanged, c.focused, "", ""}}));
        // Losing the focus tells nothing; getting it back tells it again.
        recorded.clear();
        SetFocus(nullptr);
        EXPECT_EQ(recorded, std::vector<Raised>{});
        SetFocus(window);
        EXPECT_EQ(recorded, (std::vector<Raised>{{kFocusChanged, c.focused, "", ""}}));
    }
}

TEST_F(UiaEvents, NothingIsRaisedWhenNoClientListens) {
    clients_listening = false;
    AccessTree after = form_tree();
    // The same change raises an enabled event when clients listen, so an empty list here comes
    // from the listening answer alone.
    node_in(after, kSubmit).enabled = true;
    EXPECT_EQ(raised_between(form_tree(), after), std::vector<Raised>{});
}

TEST_F(UiaEvents, NoEventCarriesThePassword) {
    AccessTree before = form_tree();
    remove_node(before, kStatus);
    AccessTree after = form_tree();
    // The plain secret is in the tree given to the adapter. The new status line, the longer
    // password and the moved focus together cause several kinds of event, each searched for it in
    // both text fields.
    node_in(after, kPassword).text = kSecret + "!";
    node_in(after, kPassword).text_length += 1;
    node_in(after, kPassword).focused = true;
    node_in(after, kUsername).focused = false;
    for (const auto& event : raised_between(before, after)) {
        EXPECT_EQ(event.before.find(kSecret), std::string::npos) << event;
        EXPECT_EQ(event.after.find(kSecret), std::string::npos) << event;
    }
}

}  // namespace
}  // namespace uia_test
