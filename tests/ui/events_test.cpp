// The event rules the programs rely on: what setting a value from code raises, how
// option buttons group by container, and mouse versus keyboard.

#include <gtest/gtest.h>

#include <deque>

#include "sample_forms.h"
#include "temp_env.h"
#include "ui/headless.h"

namespace {

using uitest::Events;
using uitest::OptionsForm;

// Each test gets a headless desktop and an OptionsForm, shown in SetUp so that its controls can be
// reached. Events records every raised event as a string in seen.
struct EventsTest : ::testing::Test {
    testsupport::TempEnv env;
    std::shared_ptr<ui::HeadlessDesktop> desk = std::make_shared<ui::HeadlessDesktop>();
    ui::Application app{"uitest", "", desk};
    Events ev;
    OptionsForm form{ev};
    void SetUp() override { form.Show(); }
};

TEST_F(EventsTest, CheckBoxValueFromCodeRunsClickOnlyWhenItChanges) {
    struct Row {
        const char* name;
        int before;
        int set;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"tick", ui::vbUnchecked, ui::vbChecked, {"Check1.Click=1"}},
        {"untick", ui::vbChecked, ui::vbUnchecked, {"Check1.Click=0"}},
        {"grey", ui::vbUnchecked, ui::vbGrayed, {"Check1.Click=2"}},
        {"same value", ui::vbChecked, ui::vbChecked, {}},
    };
    // Each row first sets the starting value and then clears the log, so only the second set is
    // checked. Click runs with the new value, and does not run at all when the value is unchanged.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        form.Check1.setValue(r.before);
        ev.seen.clear();
        form.Check1.setValue(r.set);
        EXPECT_EQ(ev.seen, r.expected);
        EXPECT_EQ(form.Check1.Value(), r.set);
    }
}

TEST_F(EventsTest, ClickHandlerThatTicksAnotherBoxRunsItsClickInsideFirst) {
    // As the converter's Check1 and Check5 exclude each other from their handlers.
    form.Check1.onClick = [&] {
        ev.add("Check1.Click=" + std::to_string(form.Check1.Value()));
        // Only ticking clears the other box. The untick this causes runs the other handler with 0,
        // which changes nothing further, so the nesting stops after one level.
        if (form.Check1.Value() == ui::vbChecked) form.Check2.setValue(ui::vbUnchecked);
    };
    form.Check2.onClick = [&] {
        ev.add("Check2.Click=" + std::to_string(form.Check2.Value()));
        if (form.Check2.Value() == ui::vbChecked) form.Check1.setValue(ui::vbUnchecked);
    };
    form.Check1.setValue(ui::vbChecked);
    ev.seen.clear();
    // Check1's Click runs nested inside Check2's handler, so the log shows Check2 first and Check1
    // second.
    form.Check2.setValue(ui::vbChecked);
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"Check2.Click=1", "Check1.Click=0"}));
    EXPECT_EQ(form.Check1.Value(), ui::vbUnchecked);
}

TEST_F(EventsTest, OptionGroupsAreTheirContainers) {
    struct Row {
        const char* name;
        // Member pointer to the option this row selects, applied with .* below.
        ui::OptionButton OptionsForm::*select;
        // Option1 .. Option6 afterwards, starting from 1, 3 and 5 selected
        std::vector<bool> after;
        std::vector<std::string> events;
    };
    // Option1 and 2 share the frame, 3 and 4 the picture box, and 5 and 6 the form. Selecting one
    // clears only its partner, and Click runs only when the value changes.
    const Row rows[] = {
        {"frame", &OptionsForm::Option2, {false, true, true, false, true, false}, {"Option2.Click"}},
        {"picture box", &OptionsForm::Option4, {true, false, false, true, true, false}, {"Option4.Click"}},
        {"form", &OptionsForm::Option6, {true, false, true, false, false, true}, {"Option6.Click"}},
        {"already selected", &OptionsForm::Option1, {true, false, true, false, true, false}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Puts back one selected option per group before each row.
        form.Option1.setValue(true);
        form.Option3.setValue(true);
        form.Option5.setValue(true);
        ev.seen.clear();
        (form.*r.select).setValue(true);
        std::vector<bool> got = {form.Option1.Value(), form.Option2.Value(), form.Option3.Value(),
                                 form.Option4.Value(), form.Option5.Value(), form.Option6.Value()};
        EXPECT_EQ(got, r.after);
        EXPECT_EQ(ev.seen, r.events);
    }
}

TEST_F(EventsTest, MouseGivesMouseDownAndKeyboardGivesOnlyClick) {
    struct Row {
        const char* name;
        bool keyboard;
        std::vector<std::string> events;
    };
    const Row rows[] = {
        {"mouse", false, {"Option2.MouseDown1", "Option2.MouseUp1", "Option2.Click"}},
        {"keyboard", true, {"Option2.Click"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        form.Option1.setValue(true);
        ev.seen.clear();
        // A mouse click raises MouseDown and MouseUp with button 1 before Click, while keyboard
        // selection raises only Click. Both ways clear Option1, which shares the frame.
        ASSERT_TRUE(r.keyboard ? desk->keyboardSelect(form.Option2) : desk->click(form.Option2));
        EXPECT_EQ(ev.seen, r.events);
        EXPECT_TRUE(form.Option2.Value());
        EXPECT_FALSE(form.Option1.Value());
    }
}

TEST_F(EventsTest, MouseDownAloneDoesNotSelect) {
    // A right-button MouseDown logs button 2 but selects nothing, because selection needs the
    // whole click.
    ASSERT_TRUE(desk->mouseDown(form.Option2, ui::vbRightButton));
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"Option2.MouseDown2"}));
    EXPECT_FALSE(form.Option2.Value());
}

TEST_F(EventsTest, UserClickOnSelectedOptionStillRunsClick) {
    form.Option1.setValue(true);
    ev.seen.clear();
    // Unlike a value set from code, a user selecting the option that is already selected still
    // runs Click.
    desk->keyboardSelect(form.Option1);
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"Option1.Click"}));
}

TEST_F(EventsTest, WhatAPersonCannotReach) {
    struct Row {
        const char* name;
        std::function<void(OptionsForm&)> arrange;
        // Function pointer that picks the control to try once arrange has changed the form.
        ui::Control& (*target)(OptionsForm&);
    };
    // A control is unreachable when it is disabled, hidden, inside a disabled frame, below the
    // client area, or on a hidden form. A click on it then fails and raises nothing.
    const Row rows[] = {
        {"disabled", [](OptionsForm& f) { f.Command1.setEnabled(false); },
         [](OptionsForm& f) -> ui::Control& { return f.Command1; }},
        {"hidden", [](OptionsForm& f) { f.Command1.setVisible(false); },
         [](OptionsForm& f) -> ui::Control& { return f.Command1; }},
        {"in a disabled frame", [](OptionsForm& f) { f.Frame1.setEnabled(false); },
         [](OptionsForm& f) -> ui::Control& { return f.Option2; }},
        {"below the client area", [](OptionsForm&) {},
         [](OptionsForm& f) -> ui::Control& { return f.Check3; }},
        {"form hidden", [](OptionsForm& f) { f.Hide(); },
         [](OptionsForm& f) -> ui::Control& { return f.Check1; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A separate form and log for each row, so hiding or disabling never carries over to the
        // next row or to the fixture's form.
        Events e2;
        OptionsForm f(e2);
        f.Show();
        r.arrange(f);
        ui::Control& c = r.target(f);
        EXPECT_FALSE(c.reachable());
        EXPECT_FALSE(desk->click(c));
        EXPECT_TRUE(e2.seen.empty());
    }
}

TEST_F(EventsTest, TextBoxChangeFromCodeAndTheFortyCharacterCut) {
    ui::TextBox Text3(&form, "Text3", {2640, 2280, 2000, 375});
    int changes = 0;
    // As the assistant's settings window keeps the user name at 40 characters.
    Text3.onChange = [&] {
        ++changes;
        // Text of 40 or more characters is cut to 40 with the caret at its end. Setting the same
        // text again raises no Change, so the nested call that sees exactly 40 characters goes no
        // further.
        if (Text3.Text().size() >= 40) {
            Text3.setText(Text3.Text().substr(0, 40));
            Text3.setSelStart(40);
        }
    };
    // Setting the same text twice raises Change only the first time.
    Text3.setText("same");
    EXPECT_EQ(changes, 1);
    Text3.setText("same");
    EXPECT_EQ(changes, 1);
    // Typing 45 characters leaves 40, with the caret at 40.
    ASSERT_TRUE(desk->type(Text3, std::string(45, 'x')));
    EXPECT_EQ(Text3.Text(), std::string(40, 'x'));
    EXPECT_EQ(Text3.SelStart(), 40);
}

TEST(ListBox, EditingKeepsTheSelectionOnItsEntry) {
    struct Row {
        const char* name;
        std::function<void(ui::ListBox&)> edit;
        std::vector<std::string> items;
        int index;
    };
    // Each row starts from A, B, C with B selected.
    const Row rows[] = {
        {"add at end", [](ui::ListBox& l) { l.AddItem("D"); }, {"A", "B", "C", "D"}, 1},
        {"insert before", [](ui::ListBox& l) { l.AddItem("Z", 0); }, {"Z", "A", "B", "C"}, 2},
        {"remove before", [](ui::ListBox& l) { l.RemoveItem(0); }, {"B", "C"}, 0},
        {"remove selected", [](ui::ListBox& l) { l.RemoveItem(1); }, {"A", "C"}, -1},
        {"remove out of range", [](ui::ListBox& l) { EXPECT_FALSE(l.RemoveItem(3)); }, {"A", "B", "C"}, 1},
        {"clear", [](ui::ListBox& l) { l.Clear(); }, {}, -1},
    };
    testsupport::TempEnv env;
    ui::Application app("uitest", "", std::make_shared<ui::HeadlessDesktop>());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ui::Form f("Form1");
        ui::ListBox List1(&f, "List1", {120, 120, 3000, 3000});
        for (const char* s : {"A", "B", "C"}) List1.AddItem(s);
        int clicks = 0;
        List1.onClick = [&] { ++clicks; };
        // Selecting B from code runs Click once. The edits after that move the index with its
        // entry: an insert before B moves 1 to 2, and removing A moves it to 0. Removing B or
        // clearing gives -1, and an out-of-range removal returns false and changes nothing.
        List1.setListIndex(1);
        EXPECT_EQ(clicks, 1);
        r.edit(List1);
        EXPECT_EQ(List1.items(), r.items);
        EXPECT_EQ(List1.ListIndex(), r.index);
        EXPECT_EQ(clicks, 1) << "editing the entries raises no Click";
    }
}

TEST(ControlArray, ADequeOfControlsKeepsTheirPlacesAndNames) {
    testsupport::TempEnv env;
    ui::Application app("uitest", "", std::make_shared<ui::HeadlessDesktop>());
    ui::Form f("Form1");
    std::deque<ui::Image> Image2;
    // A deque keeps existing elements in place as it grows, so the addresses the form holds stay
    // valid. The names follow the array form Image2(i).
    for (int i = 0; i < 9; ++i) Image2.emplace_back(&f, "Image2(" + std::to_string(i) + ")", ui::Rect{0, 0, 240, 240});
    // Lookup by name ignores case, so image2(8) finds Image2(8).
    EXPECT_EQ(f.control("image2(8)"), &Image2[8]);
    EXPECT_EQ(f.allControls().size(), 9u);
}

TEST(ListBox, SortedInsertsInOrderIgnoringCase) {
    testsupport::TempEnv env;
    ui::Application app("uitest", "", std::make_shared<ui::HeadlessDesktop>());
    ui::Form f("Form1");
    ui::ListBox List1(&f, "List1");
    // A sorted list puts each new item in its place ignoring case, so b, C and a end up as a, b,
    // C.
    List1.setSorted(true);
    for (const char* s : {"b", "C", "a"}) List1.AddItem(s);
    EXPECT_EQ(List1.items(), (std::vector<std::string>{"a", "b", "C"}));
}

}  // namespace
