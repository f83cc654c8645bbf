#pragma once
// The accessible side of the skinned window's own widgets (SkinButton, LiveLabel): what screen
// readers read of them through the platform's accessibility bridge (AT-SPI on Linux).
namespace skin_accessible {

// Puts this library's accessibility factory in place; the widgets call it when they are made, so
// any program that shows one gets it, and the second call onwards does nothing.
void install();

} // namespace skin_accessible
