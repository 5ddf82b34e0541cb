// cavrel.exe's dialog, the real one, under wine on a virtual display, on a
// private network of simulated units that tests/windows/cavrel_window_check.sh
// makes: driven by clicks and keys, checked by what it lists and shows, what
// it says and what the units then report.

#include <gtest/gtest.h>

#include "common/platform/sockets.h"

#include <windows.h>

#include <commctrl.h>

#include "common/win32/window_face.h"
#include "finder/win32/cavrel_resources.h"
#include "finder/win32/finder_dialog_win32.h"
#include "tests/win32_support/window_driver.h"

namespace {

class CavrelDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SocketsLibraryStart());
        dialog = std::make_unique<FinderDialogWin32>();
        ASSERT_TRUE(dialog->Open()) << dialog->Failure();
        dialog->Box = [this](const std::string& text, UINT flags) {
            said.push_back(text);
            return (flags & MB_YESNO) ? IDNO : IDOK;
        };
        dialog->OpenUrl = [this](const std::string& url) { opened.push_back(url); };
        ShowWindow(dialog->Window(), SW_SHOW);
        driver = std::make_unique<WindowDriver>([this](MSG& m) { return dialog && dialog->TakeMessage(m); });
    }
    void TearDown() override { dialog.reset(); }

    std::string Text(int id) { return WindowText(dialog->Item(id)); }

    // A person's click on a row of the list.
    void ClickRow(int row)
    {
        HWND list = dialog->Item(IdUnitList);
        RECT item{};
        ListView_GetItemRect(list, row, &item, LVIR_LABEL);
        const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(list, WM_LBUTTONUP, 0, at);
        driver->Settle();
    }

    int RowOf(const std::string& mac)
    {
        const std::vector<std::string> rows = dialog->Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].find(mac) != std::string::npos)
                return int(i);
        return -1;
    }

    std::unique_ptr<FinderDialogWin32> dialog;
    std::unique_ptr<WindowDriver> driver;
    std::vector<std::string> said;
    std::vector<std::string> opened;
};

// The three units listed, each with its network; a row clicked shows its
// unit; a typed address is refused in the model's words with the field
// selected, a good one goes out with Set--> and the unit takes it; its web
// page is asked for at the address it answers from.
TEST_F(CavrelDialog, ListsTheUnitsAndSetsOneByItsRow)
{
    ASSERT_TRUE(driver->RunUntil([&] { return dialog->Rows().size() == 3; }, 20'000))
        << dialog->Rows().size() << " rows";
    for (const std::string& row : dialog->Rows())
        EXPECT_NE(row.find("10.77.0."), std::string::npos) << row;

    const int row = RowOf("02-00-5E-00-00-22");
    ASSERT_GE(row, 0);
    ClickRow(row);
    EXPECT_EQ(dialog->SelectedRow(), row);
    EXPECT_TRUE(driver->RunUntil([&] { return Text(IdMac) == "02-00-5E-00-00-22"; })) << Text(IdMac);
    const std::string shown = dialog->Rows()[std::size_t(row)];
    EXPECT_NE(shown.find("caf\xC3\xA9"), std::string::npos) << "a Latin-1 description as text: " << shown;

    driver->TypeOver(dialog->Item(IdIp), "10.78.0.300");
    driver->Click(dialog->Item(IdSet));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], std::string(FinderDialogModel::AddressText) + "\n\n" +
                           FinderDialogModel::FieldNote(FinderField::Ip));
    EXPECT_EQ(GetFocus(), dialog->Item(IdIp));
    DWORD start = 0, end = 0;
    SendMessageW(dialog->Item(IdIp), EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(end - start, Text(IdIp).size()) << "the field's text selected";

    driver->TypeOver(dialog->Item(IdIp), "10.78.0.61");
    driver->Key(VK_RETURN);  // in a settings field, Return is Set-->
    ASSERT_TRUE(driver->RunUntil([&] { return said.size() == 2; }, 15'000)) << "the set's outcome";
    EXPECT_NE(said[1].find("took the settings"), std::string::npos) << said[1];
    EXPECT_EQ(Text(IdIp), "10.78.0.61");

    driver->Click(dialog->Item(IdLaunchWebpage));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://10.77.0.22");
}

// The advanced view and back, by the keyboard: the focus follows the button
// that takes the other's place; Esc closes the dialog.
TEST_F(CavrelDialog, AdvancedAndBasicViews)
{
    RECT basic{};
    GetWindowRect(dialog->Window(), &basic);
    SetFocus(dialog->Item(IdAdvanced));
    driver->Key(VK_SPACE);
    EXPECT_TRUE(IsWindowVisible(dialog->Item(IdTftpFile)));
    EXPECT_EQ(GetFocus(), dialog->Item(IdBasic));
    RECT advanced{};
    GetWindowRect(dialog->Window(), &advanced);
    EXPECT_GT(advanced.bottom - advanced.top, basic.bottom - basic.top);
    driver->Key(VK_RETURN);  // on a focused button it clicks it
    EXPECT_FALSE(IsWindowVisible(dialog->Item(IdTftpFile)));
    EXPECT_EQ(GetFocus(), dialog->Item(IdAdvanced));

    driver->Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(dialog->Window())) << "Esc closes";
}

}  // namespace
