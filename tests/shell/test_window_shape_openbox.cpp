// The window's shape under openbox, which resizes the window itself once the window hands it a
// drag of an edge: at a scale of 1 and of 2. The test itself is in WindowShape.h.
#include "WindowShape.h"

INSTANTIATE_TEST_SUITE_P(Openbox, WindowShape,
                         ::testing::Values(Case{"AtScale1", true, 1, 1}, Case{"AtScale2", true, 2, 2}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
