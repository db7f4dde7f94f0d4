// The control table against the window written out by hand: a wrong text,
// item, rectangle or order in the table shows here, natively, before any
// window is built from it.
#include "app/ControlTable.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/ExpectedLayout.h"
#include "support/FakeControls.h"
#include "text/Gb18030.h"
#include "text/Utf.h"

namespace cobranth::testing {
namespace {

// A value that is no enumerator also ends as List, because the List case breaks to the final
// return; with a case for each kind, the switch needs no default.
ExpectedKind expectedKindOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return ExpectedKind::Label;
        case ControlKind::Button:
            return ExpectedKind::Button;
        case ControlKind::CheckBox:
            return ExpectedKind::CheckBox;
        case ControlKind::Combo:
            return ExpectedKind::Combo;
        case ControlKind::List:
            break;
    }
    return ExpectedKind::List;
}

// A null text in the table counts as an empty one: a u16string must not be built from a null
// pointer, and the expected side holds plain strings.
std::u16string orEmpty(const char16_t* text) { return text ? text : u""; }

TEST(ControlTable, MatchesTheWindowAsWrittenOut) {
    const auto& expected = expectedControls();
    // Fatal on purpose: the loop indexes both tables with the same i, so a shorter expected list
    // would be read past its end.
    ASSERT_EQ(expected.size(), kControlCount);
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const ControlSpec& row = kControlTable[i];
        const ExpectedControl& e = expected[i];
        SCOPED_TRACE(text::utf16ToUtf8(e.layoutName));
        // A row's id must equal its position, so a row moved or inserted without its id fails here
        // even if its texts are right.
        EXPECT_EQ(static_cast<std::size_t>(row.id), i);
        EXPECT_EQ(orEmpty(row.layoutName), e.layoutName);
        EXPECT_STREQ(row.role, e.role);
        EXPECT_EQ(expectedKindOf(row.kind), e.kind);
        EXPECT_EQ(orEmpty(row.text), e.text);
        // Copied into pairs to compare with the expected items in one step; order and values
        // count, and a control without items compares as two empty lists.
        std::vector<std::pair<std::u16string, int>> items;
        for (const ComboItem& item : row.items) items.emplace_back(item.text, item.value);
        EXPECT_EQ(items, e.items);
        EXPECT_EQ(row.rect.left, e.left);
        EXPECT_EQ(row.rect.top, e.top);
        EXPECT_EQ(row.rect.width, e.width);
        EXPECT_EQ(row.rect.height, e.height);
        // One enum is checked against two flags, so a row with neither kind of ellipsis must have
        // both flags false.
        EXPECT_EQ(row.fit == TextFit::PathEllipsis, e.pathEllipsis);
        EXPECT_EQ(row.fit == TextFit::EndEllipsis, e.endEllipsis);
        EXPECT_EQ(orEmpty(row.tooltip), e.tooltip);
    }
    EXPECT_EQ(std::u16string(kMainWindowSpec.caption), kExpectedCaption);
    EXPECT_EQ(kMainWindowSpec.width96, kExpectedWindowWidth);
    EXPECT_EQ(kMainWindowSpec.height96, kExpectedWindowHeight);
}

// The in-memory controls start as the window does.
TEST(ControlTable, FakesStartInTheTablesState) {
    FakeControlSet fakes;
    for (const ExpectedControl& e : expectedControls()) {
        SCOPED_TRACE(text::utf16ToUtf8(e.layoutName));
        // Count stands for "not found": if no row has the layout name, the assert below stops
        // before the fakes are asked for a control that is not there.
        ControlId id = ControlId::Count;
        for (const ControlSpec& row : kControlTable) {
            if (e.layoutName == row.layoutName) id = row.id;
        }
        ASSERT_NE(id, ControlId::Count);
        switch (e.kind) {
            case ExpectedKind::Label:
                EXPECT_EQ(fakes.label(id).text(), e.text);
                break;
            case ExpectedKind::Button:
                EXPECT_EQ(fakes.button(id).text(), e.text);
                EXPECT_TRUE(fakes.button(id).isEnabled());
                break;
            case ExpectedKind::CheckBox:
                EXPECT_FALSE(fakes.checkBox(id).isChecked());
                break;
            case ExpectedKind::Combo:
                EXPECT_EQ(fakes.combo(id).items, e.items);
                // No item is selected yet; selecting the first ones is the work of onCreated.
                EXPECT_EQ(fakes.combo(id).selectedIndex(), -1);
                break;
            case ExpectedKind::List:
                EXPECT_EQ(fakes.list(id).count(), 0);
                break;
        }
    }
}

}  // namespace
}  // namespace cobranth::testing
