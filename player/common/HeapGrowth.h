#pragma once
// Keeps the heap from creeping over a long listen. Every song change builds a pipeline and lets an
// older one go; their large blocks (decoders' and sinks' buffers, a hundred kilobytes and more) came
// from the process heap once the C library had raised its threshold for mapping blocks of their
// own, and the heap, holed by blocks of every age, grew by tens of kilobytes a change that it never
// gave back (in use it stayed flat). With a fixed threshold such blocks are mapped and unmapped
// whole. Call once, before the player makes anything.
namespace common {
void BoundHeapGrowth();
}
