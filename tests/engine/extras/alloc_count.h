// Counts every operator new of the test program, so a test can see that a
// call allocated nothing.
#ifndef TESTS_ENGINE_EXTRAS_ALLOC_COUNT_H
#define TESTS_ENGINE_EXTRAS_ALLOC_COUNT_H

namespace alloc_count {

long news();

}  // namespace alloc_count

#endif
