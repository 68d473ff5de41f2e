// The builder's rules on records that the pages do not draw today: ids that
// would repeat, a label named like its group, headings of several lines,
// busy text, and a tree handed over only when it changed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "access/builder/tree_builder.hpp"
#include "access/builder/tree_publisher.hpp"

namespace {

using accessibility::AccessRole;
using accessibility::AccessTree;
using accessibility::build_access_tree;

// Corners are in points; whatever is not set here keeps the record's defaults, and the cases then
// change single notes on it.
ui::WidgetInfo widget(ui::Role role, std::string label, ImVec2 min, ImVec2 max) {
    ui::WidgetInfo w;
    w.role = role;
    w.label = std::move(label);
    w.min = min;
    w.max = max;
    return w;
}

// The window size and title are fixed, so cases differ only in widgets, groups and scale.
AccessTree build(const std::vector<ui::WidgetInfo>& widgets,
                 const std::vector<ui::AccessGroupRecord>& groups = {}, float scale = 1.f) {
    return build_access_tree({widgets, groups, 0, {650.f, 680.f}, scale, "Zelquin Launcher"});
}

TEST(TreeRules, RepeatedTextGetsDistinctStableIds) {
    std::vector<ui::WidgetInfo> widgets{widget(ui::Role::Label, "Same", {10, 10}, {60, 30}),
                                        widget(ui::Role::Label, "Same", {10, 40}, {60, 60})};
    // Building twice from the same records shows that ids are stable: ids from a running counter
    // would differ between the two trees and fail the last check.
    const AccessTree a = build(widgets), b = build(widgets);
    // The window comes first, then the two labels.
    ASSERT_EQ(a.nodes.size(), 3u);
    EXPECT_NE(a.nodes[1].id, a.nodes[2].id);
    // Zero is the root's id, so a label that took it would be mistaken for the window.
    EXPECT_NE(a.nodes[1].id, 0u);
    EXPECT_EQ(a, b);
}

TEST(TreeRules, NotesDecideWhatIsReadAndHow) {
    std::vector<ui::WidgetInfo> w;
    // Two heading labels in a row are read as one heading, their texts joined by a space.
    w.push_back(widget(ui::Role::Label, "Welcome to", {100, 10}, {300, 50}));
    w.back().access.heading = true;
    w.push_back(widget(ui::Role::Label, "Zelquin Ruzevu", {50, 50}, {400, 130}));
    w.back().access.heading = true;
    // Neither the image nor the hidden label after it may appear among the nodes.
    w.push_back(widget(ui::Role::Image, "picture", {10, 140}, {50, 180}));
    w.push_back(widget(ui::Role::Label, "\xF0\x9F\x93\xB1", {10, 140}, {50, 180}));
    w.back().access.hidden = true;
    // This label repeats its group's name, so it gets no node of its own; the next one differs and
    // stays as a label.
    w.push_back(widget(ui::Role::Label, "Tile", {10, 190}, {100, 210}));
    w.back().access.group = 7;
    w.push_back(widget(ui::Role::Label, "More text", {10, 215}, {100, 230}));
    w.back().access.group = 7;
    // The spinner gives no node; the text marked busy beside it carries the state.
    w.push_back(widget(ui::Role::Spinner, "", {10, 300}, {28, 318}));
    w.push_back(widget(ui::Role::Label, "Connecting to server...", {32, 300}, {200, 318}));
    w.back().access.busy = true;
    const AccessTree tree = build(w, {{7, "Tile", "Its subtitle"}}, 2.f);

    std::vector<std::pair<AccessRole, std::string>> read;
    for (const auto& n : tree.nodes) read.emplace_back(n.role, n.name);
    const std::vector<std::pair<AccessRole, std::string>> expected{
        {AccessRole::Window, "Zelquin Launcher"},
        {AccessRole::Heading, "Welcome to Zelquin Ruzevu"},
        {AccessRole::Group, "Tile"},
        {AccessRole::Label, "More text"},
        {AccessRole::Busy, "Connecting to server..."}};
    EXPECT_EQ(read, expected);
    // Pixels: twice the points; the heading covers both lines, the group its members.
    EXPECT_EQ(tree.nodes[0].bounds, (accessibility::AccessRect{0, 0, 1300, 1360}));
    // The lines span (50, 10) to (400, 130), which is 350 by 120 points, and doubling gives 100,
    // 20, 700, 240.
    EXPECT_EQ(tree.nodes[1].bounds, (accessibility::AccessRect{100, 20, 700, 240}));
    // The unread "Tile" label still counts towards the bounds: the group starts at its top, 190
    // points or 380 pixels, not at 215 where "More text" starts.
    EXPECT_EQ(tree.nodes[2].bounds, (accessibility::AccessRect{20, 380, 180, 80}));
    EXPECT_EQ(tree.nodes[2].description, "Its subtitle");
    // The page takes its name from the heading as joined, not from its first line.
    EXPECT_EQ(tree.page_name, "Welcome to Zelquin Ruzevu");
}

class CountingAdapter final : public accessibility::AccessAdapter {
  public:
    bool active() const override { return true; }
    // Keeps each tree in the order of arrival, so the test can count the handovers and compare
    // their serials.
    void publish(std::shared_ptr<const AccessTree> tree) override {
        trees.push_back(std::move(tree));
    }
    std::vector<std::shared_ptr<const AccessTree>> trees;
};

TEST(TreePublisher, HandsOverOnlyChangedTreesAndNumbersPages) {
    CountingAdapter adapter;
    accessibility::TreePublisher publisher(adapter);
    std::vector<ui::WidgetInfo> w{widget(ui::Role::Button, "Go", {10, 10}, {60, 30})};
    EXPECT_TRUE(publisher.offer(build(w), 0));
    EXPECT_FALSE(publisher.offer(build(w), 0));
    // One changed flag is enough for a new tree to be handed over, but the page stays the same, so
    // its serial must too.
    w[0].enabled = false;
    EXPECT_TRUE(publisher.offer(build(w), 0));
    EXPECT_TRUE(publisher.offer(build(w), 1));  // the same widgets on another page
    // Four offers were made and the repeated one was held back. This has to be an ASSERT, as the
    // lines below index the vector.
    ASSERT_EQ(adapter.trees.size(), 3u);
    EXPECT_EQ(adapter.trees[0]->page_serial, adapter.trees[1]->page_serial);
    EXPECT_NE(adapter.trees[1]->page_serial, adapter.trees[2]->page_serial);
    // Compares pointers: the publisher keeps the very tree it handed over, not an equal copy.
    EXPECT_EQ(publisher.last(), adapter.trees.back());
}

}  // namespace
