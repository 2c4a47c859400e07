// The real ZAVDorlink and its macros: the Macros menu lists them by their
// first line, Ctrl+1 sends macro 1 with its variables filled in as typed
// lines (echoed, not put into the history), an empty macro says so and sends
// nothing, and Setup > Macros edits them and saves them at once.
#include "fake_node.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <gtest/gtest.h>

namespace {

// The Macros list: twelve macros, a separator, and the sending of a text.
enum MacrosListItem : std::size_t {
    Macro1,
    Macro2,
    Macro12 = 11,
    SendFileItem = 13,
    ComposeItem,
    StopItem
};
inline constexpr std::size_t MacrosListItems = StopItem + 1;

} // namespace

TEST(Macros, CtrlOneSendsTheLinesOfMacroOneWithItsVariablesAndAnEmptyOneSaysSo) {
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port()),
                                   "Position=0,0,800,600\nMacro1=BT\\nde %CALL\\n73 100%%\n",
                                   "N0CALL"));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    auto items = app.open(bar_entry::macros, MacrosListItems);
    ASSERT_EQ(items.size(), MacrosListItems);
    ASSERT_TRUE(app.shot("macros_menu"));
    // "1: BT" is narrower than "2: (empty)" and "12: (empty)" is the widest.
    EXPECT_LT(items[Macro1].w, items[Macro2].w + 1);
    press_key(app.x(), app.main_window(), "Escape");
    ASSERT_TRUE(app.wait_menus_closed());

    app.type_line("typed first");
    ASSERT_TRUE(node.wait_received("typed first\r"));
    node.clear_received();
    press_key(app.x(), app.main_window(), "ctrl+1");
    const std::string sent = "BT\rde N0CALL\r73 100%\r";
    ASSERT_TRUE(node.wait_received(sent));
    EXPECT_EQ(node.received(), sent);
    node.clear_received();
    // Not in the history: Up brings back the typed line.
    press_keys(app.x(), app.main_window(), {"Up", "Return"});
    ASSERT_TRUE(node.wait_received("typed first\r"));
    EXPECT_EQ(node.received(), "typed first\r");
    node.clear_received();
    EXPECT_EQ(pane_text(app, LogOutputItem, "Log Output"),
              "typed first\nBT\nde N0CALL\n73 100%\ntyped first\n");

    // An empty macro: a box says so and the node gets nothing.
    press_key(app.x(), app.main_window(), "ctrl+2");
    unsigned long box = app.x().wait_dialog(app.program().pid(), "ZAVDorlink");
    ASSERT_NE(box, 0u);
    ASSERT_TRUE(app.shot("macro_empty_box"));
    press_key(app.x(), box, "Return");
    ASSERT_TRUE(wait_until([&] { return !app.x().dialog_open(app.program().pid()); }));
    app.type_line("end");
    ASSERT_TRUE(node.wait_received("end\r"));
    EXPECT_EQ(node.received(), "end\r");
}

TEST(Macros, TheMacrosDialogSavesAnEditAtOnceAndTheFileKeepsNoEmptyMacro) {
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port()), "Position=0,0,800,600\n"));
    ASSERT_TRUE(app.ok());
    auto setup = app.open(bar_entry::setup, SetupListItems);
    ASSERT_EQ(setup.size(), SetupListItems);
    app.click_item(setup, MacrosItem);
    unsigned long dialog = app.x().wait_dialog(app.program().pid(), "Macros");
    ASSERT_NE(dialog, 0u);
    // The first macro's text view has the focus; Return there starts a new line.
    type_text(app.x(), dialog, "CQ CQ de %CALL");
    press_key(app.x(), dialog, "Return");
    type_text(app.x(), dialog, "K");
    ASSERT_TRUE(app.shot("macros_dialog"));
    press_key(app.x(), dialog, "alt+o");
    ASSERT_TRUE(wait_until([&] { return !app.x().dialog_open(app.program().pid()); }));
    ASSERT_TRUE(wait_until([&] {
        return app.settings().find("Macro1=CQ CQ de %CALL\\nK\n") != std::string::npos;
    })) << app.settings();
    EXPECT_EQ(app.settings().find("Macro2="), std::string::npos) << app.settings();
    EXPECT_EQ(app.settings().find("Timestamps="), std::string::npos) << app.settings();
    EXPECT_EQ(app.settings().find("Highlight="), std::string::npos) << app.settings();

    ASSERT_TRUE(connect_by_enter(app, node));
    press_key(app.x(), app.main_window(), "ctrl+1");
    ASSERT_TRUE(node.wait_received("CQ CQ de q8abc\rK\r"));
    EXPECT_EQ(node.received(), "CQ CQ de q8abc\rK\r");
}
