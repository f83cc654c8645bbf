#pragma once
// What a screen reader reads of the slider control: a slider named "Seek" (unless the host names it
// otherwise) whose value is the control's Value in its Min-Max range, which a host that seeks with
// it sets in seconds. The knob and its label inside are parts of the picture, not objects of their
// own.
namespace kelslider_accessible {

// Puts the library's accessibility factory in place once; the control calls it when it is made.
void install();

} // namespace kelslider_accessible
