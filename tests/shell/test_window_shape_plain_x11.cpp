// The window's shape on an X server with no window manager, where the window follows its edges
// itself: at a scale of 1, and saved at 1 and restored at 2 (a saved height too tall for the scaled
// screen). The test itself is in WindowShape.h.
#include "WindowShape.h"

INSTANTIATE_TEST_SUITE_P(NoManager, WindowShape,
                         ::testing::Values(Case{"AtScale1", false, 1, 1}, Case{"SavedAtScale1RestoredAtScale2", false, 1, 2}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
