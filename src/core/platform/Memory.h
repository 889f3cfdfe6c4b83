#pragma once
// releaseFreedMemory: hands the heap freed by removed frames and pages back to the system.
namespace qv {

// Asks for freed heap to go back to the system soon: once the deferred deletions of the current event
// handling have run, and once for many calls in a row. glibc keeps freed heap mapped (malloc_trim gives it
// back); elsewhere this does nothing.
void releaseFreedMemory();

// The same at once; whether anything was given back.
bool releaseFreedMemoryNow();

} // namespace qv
