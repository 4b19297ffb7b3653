// The one source of the precompiled-header targets (cmake/VeskTesting.cmake,
// cmake/VeskQtTesting.cmake): they exist to compile the shared test headers once.
