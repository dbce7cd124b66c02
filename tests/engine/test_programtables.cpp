// The program's constant tables that screens, the keyboard layer and the torch-height selectors read.
#include "engine/keytables.h"
#include "params/paramnumbers.h"
#include "thc/thcmodetables.h"

#include <gtest/gtest.h>

#include <iterator>

TEST(ProgramTablesTest, ValuesAndOrder)
{
    const QList<int> gcodes(std::begin(paramnr::currentGcodesParamNrs), std::end(paramnr::currentGcodesParamNrs));
    EXPECT_EQ(gcodes, (QList<int>{4001, 4002, 4003, 4006, 6000, 6003, 9001, 9002, 9003}));

    EXPECT_EQ(keySequenceExcludedKeys(), (QList<int>{0x01000003, 0x01000000}));
    // Ascending key codes; AltGr stands for the Alt flag; Meta is no modifier here.
    EXPECT_EQ(modifierKeyFlags().keys(), (QList<int>{0x01000020, 0x01000021, 0x01000023, 0x01001103}));
    EXPECT_EQ(modifierKeyFlags().values(), (QList<int>{0x02000000, 0x04000000, 0x08000000, 0x08000000}));
    EXPECT_FALSE(modifierKeyFlags().contains(Qt::Key_Meta));
}

TEST(ProgramTablesTest, TorchHeightSelectorRowsBothWaysWithZeroForUnknown)
{
    const struct
    {
        const QMap<int, int> &map;
        int rows;
    } maps[] = {{thcModeByComboBoxIndex(), 5}, {thcTorchOnModeByComboBoxIndex(), 3}};
    for (const auto &m : maps) {
        EXPECT_EQ(m.map.size(), m.rows);
        for (int i = 0; i < m.rows; ++i) {
            EXPECT_EQ(thcModeOfRow(m.map, i), i);
            EXPECT_EQ(thcRowOfMode(m.map, i), i);
        }
        for (int outside : {-1, m.rows, 99}) {
            EXPECT_EQ(thcModeOfRow(m.map, outside), 0);
            EXPECT_EQ(thcRowOfMode(m.map, outside), 0);
        }
    }
}
